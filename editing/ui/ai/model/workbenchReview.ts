// The AI workbench's review of a proposed edit: where each operation lands on the timeline (with the
// captions and sound clips around it), a one-line description of each, and the chat messages kept in
// the document.
import { clipEndFrame, clipTimelineFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';

export interface ReviewTranscriptCue {
  readonly clipId: string;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly text: string;
  readonly active: boolean;
}

export interface ReviewWaveformClip {
  readonly clipId: string;
  readonly assetId: string;
  readonly label: string;
  readonly trackId: string;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly reviewLeftPercent: number;
  readonly reviewWidthPercent: number;
  readonly waveformPath?: string;
}

export interface OperationReviewRange {
  readonly frame: number;
  readonly inFrame: number;
  readonly outFrame: number;
  readonly transcriptCues: readonly ReviewTranscriptCue[];
  readonly waveformClips: readonly ReviewWaveformClip[];
}

const num = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

function fpsOf(project: ProjectDocument): number {
  return Number.isFinite(project.fps) && project.fps !== 0 ? project.fps : 30;
}

function lengthOr(value: unknown, fallback: number): number {
  return num(value) ?? fallback;
}

function baseRange(project: ProjectDocument, op: JsonRecord): readonly [number, number] | undefined {
  const fps = fpsOf(project);
  const start = num(op.timelineStartFrame);
  const clip = typeof op.clipId === 'string' ? project.clips.find((candidate) => candidate.id === op.clipId) : undefined;
  const around = (frame: number): readonly [number, number] => {
    const at = Math.max(0, Math.round(frame));
    const half = Math.max(1, Math.round(fps));
    return [at - half, at + half];
  };
  switch (op.op) {
    case 'delete_range': {
      const a = num(op.startFrame);
      const b = num(op.endFrame);
      return a === undefined || b === undefined ? undefined : [a, b];
    }
    case 'add_marker': {
      const frame = num(op.frame);
      return frame === undefined ? undefined : around(frame);
    }
    case 'create_clip':
    case 'add_audio': {
      const a = num(op.sourceInFrame);
      const b = num(op.sourceOutFrame);
      return start === undefined || a === undefined || b === undefined ? undefined : [start, start + b - a];
    }
    case 'add_text_card':
    case 'add_library_object': {
      // A resolved card carries its own length; a resolved sticker, the length of its asset.
      const resolved = !isRecord(op.resolved)
        ? undefined
        : op.op === 'add_text_card'
          ? op.resolved.durationFrames
          : isRecord(op.resolved.asset)
            ? op.resolved.asset.durationFrames
            : undefined;
      return start === undefined ? undefined : [start, start + lengthOr(op.durationFrames, lengthOr(resolved, 3 * fps))];
    }
    case 'add_text':
    case 'generate_image':
    case 'generate_music': {
      const length = num(op.durationFrames);
      return start === undefined || length === undefined ? undefined : [start, start + length];
    }
    case 'move_clip':
      return clip && start !== undefined ? [start, start + clipTimelineFrames(clip)] : undefined;
    case 'trim_clip':
    case 'delete_clip':
    case 'set_transform':
    case 'set_text_style':
    case 'set_audio':
    case 'add_motion_keyframe':
    case 'clear_motion_keyframes':
    case 'set_text_motion':
    case 'export_clip':
      return clip ? [clip.timelineStartFrame, clipEndFrame(clip)] : undefined;
    case 'apply_camera_effect':
      return clip ? around(clip.timelineStartFrame + (num(op.frameOffset) ?? 0)) : undefined;
    default:
      return undefined;
  }
}

const percent = (value: number) => (Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0);

/** Where the operation lands, with its context; none when it has no place on the timeline. */
export function operationReviewRange(project: ProjectDocument, operation: unknown): OperationReviewRange | null {
  if (!isRecord(operation)) return null;
  const base = baseRange(project, operation);
  if (!base) return null;
  const inFrame = Math.max(0, Math.round(base[0]));
  const outFrame = Math.max(inFrame + 1, Math.round(base[1]));
  const pad = Math.max(1, Math.round(3 * fpsOf(project)));
  const audioTrack = (trackId: string) => project.tracks.find((track) => track.id === trackId)?.type === 'audio';
  const transcriptCues = project.clips
    .filter((clip) => typeof clip.text === 'string' && clip.text.trim() !== '' && !audioTrack(clip.trackId))
    .map((clip) => {
      const endFrame = clipEndFrame(clip);
      return {
        clipId: clip.id,
        startFrame: clip.timelineStartFrame,
        endFrame,
        text: String(clip.text).trim(),
        active: clip.timelineStartFrame < outFrame && endFrame > inFrame,
      };
    })
    .filter((cue) => cue.endFrame >= Math.max(0, inFrame - pad) && cue.startFrame <= outFrame + pad)
    .sort((a, b) => a.startFrame - b.startFrame)
    .slice(0, 7);
  const waveformClips = project.clips
    .filter((clip) => clip.trackId === 'a1' || clip.trackId === 'a2')
    .map((clip) => ({ clip, start: clip.timelineStartFrame, end: clipEndFrame(clip) }))
    .map((entry) => ({ ...entry, from: Math.max(entry.start, inFrame), to: Math.min(entry.end, outFrame) }))
    .filter((entry) => entry.to > entry.from)
    .sort((a, b) => a.start - b.start || a.clip.trackId.localeCompare(b.clip.trackId))
    .slice(0, 4)
    .map(({ clip, start, end, from, to }) => {
      const length = Math.max(1, end - start);
      const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
      const waveformPath = asset && typeof asset.waveformPath === 'string' && asset.waveformPath !== '' ? asset.waveformPath : undefined;
      return {
        clipId: clip.id,
        assetId: clip.assetId,
        label: clip.label,
        trackId: clip.trackId,
        startFrame: start,
        endFrame: end,
        reviewLeftPercent: percent(((from - start) / length) * 100),
        reviewWidthPercent: Math.max(1, percent(((to - from) / length) * 100)),
        ...(waveformPath ? { waveformPath } : {}),
      };
    });
  return { frame: inFrame, inFrame, outFrame, transcriptCues, waveformClips };
}

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** One line describing an operation in the review list. */
export function describeReviewOperation(operation: unknown): string {
  if (!isRecord(operation)) return 'operation';
  const op = operation;
  switch (op.op) {
    case 'delete_range':
      return `${text(op.startFrame)}-${text(op.endFrame)}${op.reason ? ` / ${text(op.reason)}` : ''}`;
    case 'add_marker':
      return `${text(op.frame)} / ${text(op.label)}${op.note ? ` / ${text(op.note)}` : ''}`;
    case 'delete_clip':
    case 'trim_clip':
    case 'move_clip':
    case 'set_transform':
    case 'set_text_style':
    case 'set_audio':
    case 'add_motion_keyframe':
    case 'clear_motion_keyframes':
    case 'export_clip':
      return text(op.clipId);
    case 'set_text_motion': {
      const types = ['enterAnimation', 'loopAnimation', 'exitAnimation']
        .map((key) => op[key])
        .filter((value) => value !== undefined && value !== null)
        .map((value) => (isRecord(value) ? text(value.type) : text(value)));
      return `${text(op.clipId)} / ${types.length > 0 ? types.join(' → ') : '清除動作'}`;
    }
    case 'apply_camera_effect':
      return `${text(op.clipId)} / ${text(op.effect)} @${text(op.frameOffset)}`;
    case 'create_clip':
    case 'add_audio':
      return `${text(op.trackId)} ${text(op.sourceInFrame)}-${text(op.sourceOutFrame)} -> ${text(op.timelineStartFrame)}`;
    case 'add_text':
      return `${text(op.trackId)} ${text(op.timelineStartFrame)}+${text(op.durationFrames)} / ${text(op.text)}`;
    case 'generate_image':
    case 'generate_music':
      return text(op.prompt);
    default:
      return 'operation';
  }
}

export interface AiChatMessage {
  readonly id: string;
  readonly role: 'user' | 'assistant';
  readonly content: string;
  readonly createdAt: string;
  readonly planId?: string;
  readonly operationCount?: number;
}

/** A chat message stamped now, with a fresh id. */
export function makeChatMessage(
  role: 'user' | 'assistant',
  content: string,
  planId?: string,
  operationCount?: number,
  now: Date = new Date(),
  random: () => number = Math.random,
): AiChatMessage {
  const suffix = Array.from({ length: 6 }, () => Math.floor(random() * 36).toString(36)).join('');
  return {
    id: `ai_chat_${now.getTime()}_${suffix}`,
    role,
    content,
    createdAt: now.toISOString(),
    ...(planId !== undefined ? { planId } : {}),
    ...(operationCount !== undefined ? { operationCount } : {}),
  };
}
