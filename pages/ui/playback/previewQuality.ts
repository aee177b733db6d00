// Preview quality profiles and the choice between a video's full-resolution file and its proxy,
// with a proxy that failed to load counted as missing.

export type PreviewQuality = 'very_high' | 'high' | 'good' | 'medium' | 'low';

export interface PreviewQualityProfile {
  readonly value: PreviewQuality;
  readonly label: string;
  readonly maxDimension: number;
  readonly snapshotQuality: number;
  readonly preferOriginalMedia: boolean;
}

export const PREVIEW_QUALITY_PROFILES: readonly PreviewQualityProfile[] = [
  { value: 'very_high', label: '非常好', maxDimension: 3840, snapshotQuality: 0.95, preferOriginalMedia: true },
  { value: 'high', label: '很好', maxDimension: 2560, snapshotQuality: 0.92, preferOriginalMedia: true },
  { value: 'good', label: '好', maxDimension: 1920, snapshotQuality: 0.88, preferOriginalMedia: false },
  { value: 'medium', label: '中', maxDimension: 1280, snapshotQuality: 0.82, preferOriginalMedia: false },
  { value: 'low', label: '低', maxDimension: 854, snapshotQuality: 0.72, preferOriginalMedia: false },
];

/** The profile of a quality value; unknown values count as "good". */
export function previewQualityProfile(value: unknown): PreviewQualityProfile {
  return PREVIEW_QUALITY_PROFILES.find((profile) => profile.value === value) ?? PREVIEW_QUALITY_PROFILES[2];
}

/** The file to play: the preferred one of original and proxy by quality, else the other; a failed proxy counts as missing. */
export function choosePreviewSource(
  original: string | undefined,
  proxy: string | undefined,
  quality: unknown,
  failedProxies: ReadonlySet<string> = new Set(),
): string | undefined {
  const usableProxy = proxy && !failedProxies.has(proxy) ? proxy : undefined;
  const usableOriginal = original || undefined;
  return previewQualityProfile(quality).preferOriginalMedia ? (usableOriginal ?? usableProxy) : (usableProxy ?? usableOriginal);
}
