// The timeline's colour standard as the monitor header shows and changes it: the badge's label, and
// the new standard a chip of the popover makes (always a manual one, so new media no longer change it).
import { colorViewer, type ColorStandard, type ColorTransfer, type ColorViewer } from '../../../../project/ui/model/colorStandard.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';

const TRANSFER_LABELS: Readonly<Record<string, string>> = { hlg: 'HLG', pq: 'PQ (HDR10)', rec709: 'Rec.709', srgb: 'Rec.709' };
const VIEWER_LABELS: Readonly<Record<ColorViewer, string>> = { web: 'Windows', mac: 'Apple', tv: '電視' };

export const DEFAULT_STANDARD_SIZE = { width: 3840, height: 2160 } as const;

export const TRANSFER_CHIPS: readonly { readonly transfer: ColorTransfer; readonly label: string }[] = [
  { transfer: 'hlg', label: 'HLG (HDR)' },
  { transfer: 'pq', label: 'PQ / HDR10' },
  { transfer: 'rec709', label: 'Rec.709 SDR' },
];

export const VIEWER_CHIPS: readonly { readonly viewer: ColorViewer; readonly label: string; readonly hint: string }[] = [
  { viewer: 'mac', label: 'Apple 裝置', hint: 'Mac、iPhone、iPad（照 Apple 的公式；這台電腦上還沒實測）' },
  { viewer: 'web', label: 'Windows／Android', hint: 'Windows 電腦、Android 手機上的 Chrome 等（照 Chrome 的公式，中間調比 Mac 暗；還沒實測）' },
  { viewer: 'tv', label: '電視', hint: '標準電視 Rec.709（BT.1886，比 Apple 暗；照公式）' },
];

export const SIZE_CHIPS: readonly { readonly label: string; readonly width: number; readonly height: number }[] = [
  { label: '4K UHD', width: 3840, height: 2160 },
  { label: '2K QHD', width: 2560, height: 1440 },
  { label: '1080p', width: 1920, height: 1080 },
  { label: '9:16 直式', width: 1080, height: 1920 },
];

/** The stored standard when the document holds one. */
export function storedColorStandard(value: unknown): ColorStandard | undefined {
  if (!isRecord(value)) return undefined;
  const transfer = value.transfer === 'srgb' ? 'rec709' : value.transfer;
  if (transfer !== 'hlg' && transfer !== 'pq' && transfer !== 'rec709') return undefined;
  return { ...(value as ColorStandard), transfer };
}

export const isHdrStandard = (standard: ColorStandard | undefined): boolean => standard?.transfer === 'hlg' || standard?.transfer === 'pq';

/** "色彩未定"; "<transfer> HDR · <w>×<h>"; "<transfer>・<viewer> · <w>×<h>". */
export function colorStandardLabel(standard: ColorStandard | undefined): string {
  if (!standard) return '色彩未定';
  const transfer = TRANSFER_LABELS[standard.transfer] ?? 'Rec.709';
  const size = `${standard.width}×${standard.height}`;
  return isHdrStandard(standard) ? `${transfer} HDR · ${size}` : `${transfer}・${VIEWER_LABELS[colorViewer(standard)]} · ${size}`;
}

/** A new manual standard: the chosen parts over the current ones (size 3840 × 2160 when there is none). */
export function changedColorStandard(
  current: ColorStandard | undefined,
  change: { readonly transfer?: ColorTransfer; readonly viewer?: ColorViewer; readonly showOverRange?: boolean; readonly width?: number; readonly height?: number },
): ColorStandard {
  const next: ColorStandard = {
    transfer: change.transfer ?? current?.transfer ?? 'rec709',
    width: change.width ?? current?.width ?? DEFAULT_STANDARD_SIZE.width,
    height: change.height ?? current?.height ?? DEFAULT_STANDARD_SIZE.height,
    source: 'manual',
  };
  const viewer = change.viewer ?? current?.viewer;
  const showOverRange = change.showOverRange ?? current?.showOverRange;
  return { ...next, ...(viewer !== undefined ? { viewer } : {}), ...(showOverRange !== undefined ? { showOverRange } : {}) };
}
