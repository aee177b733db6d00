// The offline edit planner used when the project's AI provider is "mock": a plan made from the project
// by fixed rules, without any AI. Caption clean-up comes first (long pauses between captions, test
// output, likely slips); without anything to clean up it proposes a sample edit of the chosen clip.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import type { EditPlan } from './editPlans.ts';

export const OFFLINE_PLANNER_MODEL = 'mock-edit-planner-v0';

const CLEANUP_TRACKS = ['v1', 'a1', 'v2'] as const;
const TEST_CAPTIONS = new Set(['你不承認', '感谢观看', '感謝觀看', '观看', '觀看']);
const SLIP_CAPTIONS = new Set(['我', '您', '叫', '所以', '因为', '感尽', '感灯', 'leader', 'そうだ']);

/** Caption text without white space and the usual punctuation. */
function cleanedCaption(text: string): string {
  return text.replace(/[\s，。,.!?！？、]/gu, '');
}

function fpsOf(project: ProjectDocument): number {
  return Number.isFinite(project.fps) && project.fps > 0 ? project.fps : 30;
}

/** Clip length in source frames, the measure both planners use. */
function sourceLength(clip: Clip): number {
  return clip.sourceOutFrame - clip.sourceInFrame;
}

function isSoundTrack(project: ProjectDocument, trackId: string): boolean {
  const track = project.tracks.find((candidate) => candidate.id === trackId);
  return track ? track.type === 'audio' : trackId.startsWith('a');
}

/** Captions: text clips off the sound tracks (only those of subtitle assets when the project has any), by start. */
export function captionClips(project: ProjectDocument): readonly Clip[] {
  const subtitleIds = new Set(project.assets.filter((asset) => asset.type === 'subtitle').map((asset) => asset.id));
  return project.clips
    .filter((clip) => typeof clip.text === 'string' && clip.text !== '' && !isSoundTrack(project, clip.trackId))
    .filter((clip) => subtitleIds.size === 0 || subtitleIds.has(clip.assetId))
    .slice()
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
}

interface Deletion {
  readonly startFrame: number;
  readonly endFrame: number;
  readonly reason: string;
}

/** The caption clean-up operations: merged deletions from last to first, then the markers moved left. */
export function subtitleCleanupOperations(project: ProjectDocument): readonly JsonRecord[] {
  const fps = fpsOf(project);
  const captions = captionClips(project);
  const minGap = Math.round(1.2 * fps);
  const margin = Math.round(0.2 * fps);
  const deletions: Deletion[] = [];
  const markers: JsonRecord[] = [];
  let latestEnd: number | undefined;
  for (const caption of captions) {
    const start = caption.timelineStartFrame;
    if (latestEnd !== undefined) {
      const gap = start - latestEnd;
      if (gap >= minGap) {
        const from = Math.min(start, latestEnd + margin);
        const to = Math.max(from, start - margin);
        if (to > from) deletions.push({ startFrame: from, endFrame: to, reason: `字幕段落間長空白 ${gap} frames` });
      }
    }
    latestEnd = Math.max(latestEnd ?? -Infinity, start + sourceLength(caption));
  }
  for (const caption of captions) {
    const cleaned = cleanedCaption(String(caption.text));
    const start = caption.timelineStartFrame;
    if (TEST_CAPTIONS.has(cleaned)) {
      deletions.push({ startFrame: start, endFrame: start + sourceLength(caption), reason: '疑似誤觸或測試輸出' });
    } else if (sourceLength(caption) <= 3 * fps && ([...cleaned].length <= 1 || SLIP_CAPTIONS.has(cleaned))) {
      markers.push({ op: 'add_marker', frame: start, label: `待檢查: ${caption.label}`, color: 'yellow', note: '疑似片段口誤，請人工確認是否要刪除。' });
    }
  }
  const merged: Deletion[] = [];
  for (const deletion of [...deletions].sort((a, b) => a.startFrame - b.startFrame)) {
    const last = merged[merged.length - 1];
    if (last && deletion.startFrame <= last.endFrame) {
      const reason = [last.reason, deletion.reason].filter((text) => text !== '').join(' / ');
      merged[merged.length - 1] = { startFrame: last.startFrame, endFrame: Math.max(last.endFrame, deletion.endFrame), reason };
    } else merged.push(deletion);
  }
  const removedBefore = (frame: number) => merged.reduce((sum, range) => sum + Math.max(0, Math.min(frame, range.endFrame) - range.startFrame), 0);
  const movedMarkers = markers.map((marker) => ({ ...marker, frame: Number(marker.frame) - removedBefore(Number(marker.frame)) }));
  const rangeOps = merged
    .slice()
    .reverse()
    .map((range) => ({ op: 'delete_range', startFrame: range.startFrame, endFrame: range.endFrame, trackIds: [...CLEANUP_TRACKS], reason: range.reason }));
  return [...rangeOps, ...movedMarkers];
}

function containsAny(prompt: string, words: readonly string[]): boolean {
  const lower = prompt.toLowerCase();
  return words.some((word) => lower.includes(word.toLowerCase()));
}

function hasAudio(asset: { readonly type: string; readonly audioStreams?: unknown }): boolean {
  return asset.type === 'audio' || (Array.isArray(asset.audioStreams) ? asset.audioStreams.length > 0 : Number(asset.audioStreams) > 0);
}

/** The sample edit when there is nothing to clean up. */
function sampleOperations(project: ProjectDocument, prompt: string, selected: Clip | undefined): readonly JsonRecord[] {
  const fps = fpsOf(project);
  const end = project.clips.reduce((latest, clip) => Math.max(latest, clip.timelineStartFrame + clipTimelineFrames(clip)), 0) + 2 * fps;
  const clip = selected ?? project.clips[0];
  const picture = project.assets.find((asset) => asset.type === 'video' || asset.type === 'image');
  const sound = project.assets.find(hasAudio);
  const ops: JsonRecord[] = [];
  if (clip) {
    const length = sourceLength(clip);
    const span = Math.min(3 * fps, Math.max(fps, length));
    if (length > 4 * fps) ops.push({ op: 'trim_clip', clipId: clip.id, sourceOutFrame: clip.sourceOutFrame - fps });
    ops.push(
      { op: 'set_transform', clipId: clip.id, transform: { scale: 1.08, xPercent: 0, yPercent: -4, opacity: 1 } },
      { op: 'add_motion_keyframe', clipId: clip.id, frameOffset: 0, easing: 'ease_in_out', transform: { scale: 1, yPercent: 0 }, note: 'HyperFrame 起點' },
      { op: 'add_motion_keyframe', clipId: clip.id, frameOffset: span, easing: 'ease_in_out', transform: { scale: 1.08, yPercent: -4 }, note: '慢慢推近主體' },
      { op: 'add_text', trackId: 'v2', text: '保留重點，刪掉空白', timelineStartFrame: clip.timelineStartFrame, durationFrames: span, label: 'AI 重點字卡' },
      { op: 'export_clip', clipId: clip.id, outputPath: `renders/${project.id}_${clip.id}_ai_preview.mp4` },
    );
  }
  ops.push(
    { op: 'generate_image', prompt: `${prompt}\n產生一張可放在轉場的簡潔視覺圖。`, trackId: 'v2', timelineStartFrame: end, durationFrames: 3 * fps, label: 'AI 轉場圖' },
    {
      op: 'generate_music',
      prompt: `${prompt}\n產生低音量、不要搶人聲的背景音樂。`,
      trackId: 'a2',
      timelineStartFrame: 0,
      durationFrames: 6 * fps,
      label: 'AI 背景音樂',
    },
  );
  if (picture && containsAny(prompt, ['create_clip', '建立 clip', '新增片段'])) {
    const out = Math.min(picture.durationFrames, 3 * fps);
    ops.push({ op: 'create_clip', assetId: picture.id, sourceInFrame: 0, sourceOutFrame: out, trackId: 'v1', timelineStartFrame: end + 4 * fps, label: 'AI 新增片段' });
  }
  if (sound && containsAny(prompt, ['add_audio', '新增音訊', '音訊'])) {
    const out = Math.min(sound.durationFrames, 3 * fps);
    ops.push({ op: 'add_audio', assetId: sound.id, sourceInFrame: 0, sourceOutFrame: out, trackId: 'a2', timelineStartFrame: 7 * fps, label: 'AI 新增音訊' });
  }
  if (clip && containsAny(prompt, ['move_clip', '移動選取', '移動 clip'])) {
    ops.push({ op: 'move_clip', clipId: clip.id, trackId: clip.trackId, timelineStartFrame: end + 8 * fps });
  }
  if (clip && containsAny(prompt, ['delete_clip', '刪除選取', '刪除 clip'])) ops.push({ op: 'delete_clip', clipId: clip.id });
  return ops;
}

/** The offline plan for a prompt, the chosen clip (or none) and the creation time. */
export function planFromProjectOffline(project: ProjectDocument, prompt: string, selectedClip?: Clip | null, now: Date = new Date()): EditPlan {
  const cleanup = subtitleCleanupOperations(project);
  const connectionModel = isRecord(project.aiConnection) && typeof project.aiConnection.model === 'string' ? project.aiConnection.model : '';
  return {
    id: `ai_plan_${now.getTime()}`,
    provider: 'mock',
    model: connectionModel !== '' ? connectionModel : OFFLINE_PLANNER_MODEL,
    prompt,
    createdAt: now.toISOString(),
    operations: cleanup.length > 0 ? cleanup : sampleOperations(project, prompt, selectedClip ?? undefined),
  };
}
