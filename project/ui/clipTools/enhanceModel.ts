// The video enhance dialog's choices: the stored scale and its labels, and the estimated time text.
export const ENHANCE_SCALE_KEY = 'korvel.videoEnhance.scale.v1';
export const ENHANCE_RESOURCE_IDS = ['realesrgan-general-x4v3'] as const;

export type EnhanceScale = 1 | 2 | 4;
export const ENHANCE_SCALES: readonly { readonly scale: EnhanceScale; readonly label: string; readonly hint: string }[] = [
  { scale: 2, label: '2 倍', hint: '建議：清楚又不會太慢' },
  { scale: 4, label: '4 倍', hint: '最大，最慢' },
  { scale: 1, label: '不放大', hint: '只修畫質（去模糊、壓縮痕跡）' },
];

/** The stored scale: 1 or 4 are kept, anything else reads as 2. */
export function readEnhanceScale(stored: string | null | undefined): EnhanceScale {
  return stored === '1' ? 1 : stored === '4' ? 4 : 2;
}

/** "45 秒", "12 分鐘", "2.5 小時". */
export function enhanceTimeText(seconds: number): string {
  if (seconds < 90) return `${Math.max(1, Math.round(seconds))} 秒`;
  if (seconds < 5400) return `${Math.round(seconds / 60)} 分鐘`;
  return `${(seconds / 3600).toFixed(1)} 小時`;
}
