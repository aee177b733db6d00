// Source material dropped on the timeline: the payload a drag carries, which tracks take it, the
// edit mode a drop uses, and the messages of refused drops. Pure.
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import type { Track } from '../../../../../project/ui/model/tracks.ts';
import { trackTakesAsset } from '../../panel/finderDrop.ts';

/** The data type native drags carry a source range under, as JSON. */
export const SOURCE_CLIP_TYPE = 'application/x-korvel-source-clip';

/** Where a pointer drag of source material (a media bin card, the source monitor's range) was released. */
export interface SourceDropRelease {
  readonly payload: unknown;
  readonly clientX: number;
  readonly clientY: number;
  readonly altKey: boolean;
  /** The release ends a drag begun through the editor's source drag: a drag cancelled meanwhile places nothing. */
  readonly fromDrag?: boolean;
}

export const DROP_NOT_ON_TIMELINE = '放開位置不在時間軸上：請拖到影片或音訊軌道再放開。';
export { DROP_TRACK_REFUSED as DROP_WRONG_TRACK } from '../../panel/finderDrop.ts';
export const DROP_NOT_ON_NEW_TRACK = '這份素材不能放到新的影片軌道上。';
export const REPLACE_REFUSED = '不能取代。';

export interface SourceClipPayload {
  readonly type: 'source-clip';
  readonly assetId: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly interaction?: 'pointer';
}

const wholeNumber = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);

/** The payload when the value has its fields with their types; anything else is no payload. */
export function parseSourcePayload(value: unknown): SourceClipPayload | undefined {
  if (!isRecord(value) || value.type !== 'source-clip' || typeof value.assetId !== 'string' || value.assetId === '') return undefined;
  if (!wholeNumber(value.sourceInFrame) || !wholeNumber(value.sourceOutFrame)) return undefined;
  const payload: SourceClipPayload = { type: 'source-clip', assetId: value.assetId, sourceInFrame: value.sourceInFrame, sourceOutFrame: value.sourceOutFrame };
  return value.interaction === 'pointer' ? { ...payload, interaction: 'pointer' } : payload;
}

/** The payload of a native drag's data, or none when it is missing or does not parse. */
export function sourcePayloadFromDrag(event: { readonly dataTransfer: Pick<DataTransfer, 'getData'> | null }): SourceClipPayload | undefined {
  const text = event.dataTransfer?.getData(SOURCE_CLIP_TYPE) ?? '';
  if (text === '') return undefined;
  try {
    return parseSourcePayload(JSON.parse(text));
  } catch {
    return undefined;
  }
}

/** Never a locked or text track; video tracks take pictures, audio tracks sound; unknown assets nowhere. */
export function trackAcceptsSource(payload: SourceClipPayload, track: Track | undefined, assets: readonly Asset[]): boolean {
  if (!track || track.locked === true || track.type === 'text') return false;
  const asset = assets.find((entry) => entry.id === payload.assetId);
  return asset !== undefined && trackTakesAsset(track.type, asset);
}

/** A picture may open a new video track while the project has no V4. */
export function canDropOnNewVideoTrack(
  payload: SourceClipPayload | undefined,
  project: { readonly tracks: readonly Track[]; readonly assets: readonly Asset[] },
): boolean {
  if (!payload || project.tracks.some((track) => track.id === 'v4')) return false;
  const asset = project.assets.find((entry) => entry.id === payload.assetId);
  return asset !== undefined && (asset.type === 'video' || asset.type === 'image' || asset.type === 'generated');
}
