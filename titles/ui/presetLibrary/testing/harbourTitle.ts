// The title clip the preset tests work on: "夜裡的港口很安靜", labelled 港口, 80 px white letters.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';

export function harbourTitle(overrides: Partial<Clip> = {}): Clip {
  return {
    id: 'clip_t',
    assetId: 'asset_t',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: '港口',
    text: '夜裡的港口很安靜',
    source: 'generated',
    textStyle: normalizeTextStyle({ fontSize: 80, color: '#ffffff' }),
    ...overrides,
  } as Clip;
}
