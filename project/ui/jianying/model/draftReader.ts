// Reading a JianYing (剪映) draft file: the JSON draft of a JianYing project folder becomes a plan of
// media, segments in seconds and the things that cannot be carried over, counted by label. Nothing
// here touches a project; the conversion does that.
import { clamp, isFiniteNumber, isRecord, type JsonRecord } from '../../model/records.ts';

export type JianyingMediaKind = 'video' | 'image' | 'audio';
export type JianyingTrackKind = 'video' | 'audio' | 'text';

/** A media file the draft uses, its path with the draft-folder placeholder resolved. */
export interface JianyingMedium {
  readonly id: string;
  readonly kind: JianyingMediaKind;
  readonly path: string;
  readonly name: string;
}

/** One segment of a video, audio or text track, times in seconds. */
export interface JianyingSegment {
  /** Position of its track in the draft's track list. */
  readonly trackIndex: number;
  readonly trackKind: JianyingTrackKind;
  readonly startSeconds: number;
  readonly durationSeconds: number;
  readonly sourceStartSeconds: number;
  readonly sourceDurationSeconds: number;
  readonly speed: number;
  readonly volume: number;
  readonly opacity: number;
  readonly scale: number;
  /** Draft position: −1..1 across the canvas, y upwards. */
  readonly x: number;
  readonly y: number;
  readonly rotation: number;
  readonly mediaId?: string;
  readonly text?: string;
  readonly textColor?: string;
  readonly textSize?: number;
}

export interface JianyingPlan {
  readonly canvas: { readonly width: number; readonly height: number };
  readonly fps: number;
  readonly durationSeconds: number;
  readonly media: readonly JianyingMedium[];
  readonly segments: readonly JianyingSegment[];
  /** What the import leaves out, counted by label, in the order met. */
  readonly skipped: Readonly<Record<string, number>>;
  readonly warnings: readonly string[];
}

export type DraftReading = { readonly ok: true; readonly plan: JianyingPlan } | { readonly ok: false; readonly message: string };

export const DRAFT_EMPTY = '這個檔案是空的。';
export const DRAFT_ENCRYPTED = '這個剪映專案被加密了（剪映 6.0 之後的草稿檔會加密），讀不出內容。可以先在剪映把影片輸出，或用 5.9 以前的版本開啟後再匯入。';
export const DRAFT_NOT_JSON = '這個檔案不是正確的剪映草稿（JSON 讀不出來）。';
export const DRAFT_NO_TRACKS = '這個檔案裡找不到剪映的軌道和素材，請選剪映專案資料夾裡的 draft_content.json。';

const MICROSECONDS = 1_000_000;
const PLACEHOLDER = /^##_draftpath_placeholder_[^#]*_##/;

/** Labels of the track types the import cannot carry over. */
const OTHER_TRACK_LABELS: Readonly<Record<string, string>> = { sticker: '貼紙', effect: '特效', filter: '濾鏡', adjust: '調整圖層' };

const list = (value: unknown): readonly unknown[] => (Array.isArray(value) ? value : []);
const records = (value: unknown): readonly JsonRecord[] => list(value).filter(isRecord);
const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);
const numberOr = (value: unknown, fallback: number): number => (isFiniteNumber(value) ? value : fallback);
const positiveOr = (value: unknown, fallback: number): number => (isFiniteNumber(value) && value > 0 ? value : fallback);

/** The folder that holds a file, without a trailing slash. */
export function draftFolderOf(filePath: string): string {
  const trimmed = filePath.replace(/\/+$/, '');
  const slash = trimmed.lastIndexOf('/');
  return slash <= 0 ? (slash === 0 ? '/' : '.') : trimmed.slice(0, slash);
}

/** A media path with the draft-folder placeholder replaced by the folder. */
export function resolveDraftPath(path: string, folder: string): string {
  const base = folder.length > 1 ? folder.replace(/\/+$/, '') : folder;
  return path.replace(PLACEHOLDER, () => (base === '/' ? '' : base));
}

function lastComponent(path: string): string {
  const parts = path.replace(/\/+$/, '').split(/[/\\]/);
  return parts[parts.length - 1] || path;
}

/** A colour as a list of at least three components 0..1 written "#rrggbb"; a "#rrggbb" text is kept. */
export function draftColor(value: unknown): string | undefined {
  if (typeof value === 'string') return /^#[0-9a-f]{6}$/i.test(value.trim()) ? value.trim().toLowerCase() : undefined;
  if (!Array.isArray(value) || value.length < 3) return undefined;
  const hex = value.slice(0, 3).map((component) => {
    const byte = clamp(Math.round(numberOr(component, 1) * 255), 0, 255);
    return byte.toString(16).padStart(2, '0');
  });
  return `#${hex.join('')}`;
}

/** The text, colour and size of a text material; rich content is JSON with the text and its styles. */
function textOfMaterial(material: JsonRecord): { readonly text: string; readonly color?: string; readonly size?: number } {
  const content = typeof material.content === 'string' ? material.content : '';
  if (content.trimStart().startsWith('{')) {
    try {
      const rich: unknown = JSON.parse(content);
      if (isRecord(rich)) {
        const style = records(rich.styles)[0];
        const fill = isRecord(style?.fill) && isRecord(style.fill.content) && isRecord(style.fill.content.solid) ? style.fill.content.solid : undefined;
        return {
          text: typeof rich.text === 'string' ? rich.text : '',
          color: draftColor(fill?.color),
          size: isFiniteNumber(style?.size) && style.size > 0 ? style.size : undefined,
        };
      }
    } catch {
      // Content that only looks like JSON is plain text.
    }
  }
  return { text: content, color: draftColor(material.text_color), size: isFiniteNumber(material.font_size) && material.font_size > 0 ? material.font_size : undefined };
}

/** Reads the draft text of the file in `folder`; answers the plan or the reason it cannot. */
export function readJianyingDraft(source: string, folder: string): DraftReading {
  const trimmed = source.replace(/^\uFEFF/, '').trim();
  if (trimmed === '') return { ok: false, message: DRAFT_EMPTY };
  if (!trimmed.startsWith('{')) return { ok: false, message: DRAFT_ENCRYPTED };
  let draft: unknown;
  try {
    draft = JSON.parse(trimmed);
  } catch {
    return { ok: false, message: DRAFT_NOT_JSON };
  }
  if (!isRecord(draft) || !Array.isArray(draft.tracks) || !isRecord(draft.materials)) return { ok: false, message: DRAFT_NO_TRACKS };
  const materials = draft.materials;

  const skipped: Record<string, number> = {};
  const skip = (label: string, count = 1) => {
    if (count > 0) skipped[label] = (skipped[label] ?? 0) + count;
  };

  const media = new Map<string, JianyingMedium>();
  const addMedia = (entries: unknown, kindOf: (entry: JsonRecord) => JianyingMediaKind, nameOf: (entry: JsonRecord) => unknown) => {
    for (const entry of records(entries)) {
      const id = text(entry.id);
      const path = text(entry.path);
      if (!id || !path || media.has(id)) continue;
      const resolved = resolveDraftPath(path, folder);
      media.set(id, { id, kind: kindOf(entry), path: resolved, name: text(nameOf(entry)) ?? lastComponent(resolved) });
    }
  };
  addMedia(
    materials.videos,
    (entry) => (entry.type === 'photo' ? 'image' : 'video'),
    (entry) => entry.material_name,
  );
  addMedia(
    materials.audios,
    () => 'audio',
    (entry) => entry.name,
  );

  const texts = new Map(records(materials.texts).flatMap((entry) => (text(entry.id) ? [[entry.id as string, entry] as const] : [])));
  const speeds = new Map(records(materials.speeds).flatMap((entry) => (text(entry.id) ? [[entry.id as string, entry] as const] : [])));

  const segments: JianyingSegment[] = [];
  const used = new Set<string>();
  list(draft.tracks).forEach((track, trackIndex) => {
    if (!isRecord(track)) return;
    const trackSegments = records(track.segments);
    const type = track.type;
    if (type !== 'video' && type !== 'audio' && type !== 'text') {
      const name = typeof type === 'string' ? type : '';
      skip(OTHER_TRACK_LABELS[name] ?? `「${name}」軌`, trackSegments.length);
      return;
    }
    for (const segment of trackSegments) {
      const target = isRecord(segment.target_timerange) ? segment.target_timerange : {};
      const source = isRecord(segment.source_timerange) ? segment.source_timerange : {};
      const durationSeconds = numberOr(target.duration, 0) / MICROSECONDS;
      if (!(durationSeconds > 0)) continue;
      const sourceRangeSeconds = numberOr(source.duration, 0) / MICROSECONDS;
      const referenced = list(segment.extra_material_refs)
        .map((id) => (typeof id === 'string' ? speeds.get(id) : undefined))
        .find((entry) => entry !== undefined);
      const proposed = isFiniteNumber(segment.speed)
        ? segment.speed
        : referenced
          ? numberOr(referenced.speed, 1)
          : sourceRangeSeconds > 0
            ? sourceRangeSeconds / durationSeconds
            : 1;
      const speed = isFiniteNumber(proposed) && proposed > 0 ? proposed : 1;
      const clip = isRecord(segment.clip) ? segment.clip : {};
      const scale = isRecord(clip.scale) ? clip.scale : {};
      const transform = isRecord(clip.transform) ? clip.transform : {};
      const placement = {
        trackIndex,
        trackKind: type,
        startSeconds: numberOr(target.start, 0) / MICROSECONDS,
        durationSeconds,
        sourceStartSeconds: Math.max(0, numberOr(source.start, 0) / MICROSECONDS),
        sourceDurationSeconds: sourceRangeSeconds > 0 ? sourceRangeSeconds : durationSeconds * speed,
        speed,
        volume: Math.max(0, numberOr(segment.volume, 1)),
        opacity: clamp(numberOr(clip.alpha, 1), 0, 1),
        scale: Math.max(0.01, numberOr(scale.x, 1)),
        x: numberOr(transform.x, 0),
        y: numberOr(transform.y, 0),
        rotation: numberOr(clip.rotation, 0),
      } as const;
      const materialId = typeof segment.material_id === 'string' ? segment.material_id : '';
      if (type === 'text') {
        const material = texts.get(materialId);
        if (!material) {
          skip('找不到內容的文字');
          continue;
        }
        const content = textOfMaterial(material);
        if (content.text.trim() === '') continue;
        segments.push({
          ...placement,
          text: content.text,
          ...(content.color ? { textColor: content.color } : {}),
          ...(content.size ? { textSize: content.size } : {}),
        });
        continue;
      }
      if (!media.has(materialId)) {
        skip('找不到素材的片段');
        continue;
      }
      used.add(materialId);
      segments.push({ ...placement, mediaId: materialId });
    }
  });

  const warnings: string[] = [];
  const curves = [...speeds.values()].filter((entry) => entry.type === 'curve_speed').length;
  if (curves > 0) warnings.push(`有 ${curves} 個片段用了曲線變速，已改成固定速度。`);
  skip('轉場', list(materials.transitions).length);
  skip('動畫', list(materials.material_animations).length);
  skip('特效', list(materials.video_effects).length);

  const canvas = isRecord(draft.canvas_config) ? draft.canvas_config : {};
  return {
    ok: true,
    plan: {
      canvas: { width: Math.round(positiveOr(canvas.width, 1920)), height: Math.round(positiveOr(canvas.height, 1080)) },
      fps: positiveOr(draft.fps, 30),
      durationSeconds: Math.max(0, numberOr(draft.duration, 0)) / MICROSECONDS,
      media: [...media.values()].filter((medium) => used.has(medium.id)),
      segments,
      skipped,
      warnings,
    },
  };
}
