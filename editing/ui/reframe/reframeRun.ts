// The editor's reframe commands: which clips need reframing, the dialog offer after a format change,
// the job over several clips (progress, cancel, one undo step), the point pick on the monitor and the
// messages. Geometry, camera paths and what a reframe writes on a clip belong to the reframe model.
import { isStickerAsset, type Asset } from '../../../project/ui/model/assets.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../project/ui/model/clipTiming.ts';
import type { ClipTransform } from '../../../project/ui/model/clipTransform.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { assetFilePath, resolveProjectPath } from '../../../project/ui/model/mediaPaths.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import {
  applyReframe,
  clearReframe,
  computeReframeGeometry,
  needsReframe,
  reframeDefaults,
  reframeModeLabels,
  type ReframeMode,
  type ReframeSettings,
} from '../../../project/ui/model/reframe.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { buildReframePath, type ReframeAnalysisResult } from '../../../preview/ui/reframe/model/reframePath.ts';
import { clipSourceRange, type ReframeAnalysisRequest, type ReframeProgress } from '../../../preview/ui/reframe/reframeAnalysisClient.ts';

export type ReframeSettingsPatch = Partial<ReframeSettings>;

export interface ReframeDialogState {
  readonly clipIds: readonly string[];
  readonly selectedClipIds: readonly string[];
  readonly formatLabel: string;
}

export interface ReframeJobState {
  readonly running: boolean;
  readonly total: number;
  readonly index: number;
  readonly progress: number;
  readonly stage: string;
  readonly clipLabel: string;
}

export type ReframeTone = 'success' | 'error' | 'idle';

/** What the reframe commands work with: the editor's document, its one commit step and the core. */
export interface ReframeServices {
  document(): ProjectDocument;
  selectedClipIds(): readonly string[];
  commit(clips: readonly Clip[]): boolean;
  report(tone: ReframeTone, message: string): void;
  analyse(request: ReframeAnalysisRequest, onProgress: (progress: ReframeProgress) => void): Promise<ReframeAnalysisResult>;
  cancelAnalysis(requestId: string): Promise<boolean>;
  now(): number;
  changed(): void;
}

function sizedVideo(document: ProjectDocument, clip: Clip): Asset | undefined {
  const asset = document.assets.find((entry) => entry.id === clip.assetId);
  if (!asset || asset.type !== 'video') return undefined;
  const { width, height } = asset;
  return typeof width === 'number' && width > 0 && typeof height === 'number' && height > 0 ? asset : undefined;
}

function onVideoTrack(document: ProjectDocument, clip: Clip): boolean {
  const track = document.tracks.find((entry) => entry.id === clip.trackId);
  return track ? track.type === 'video' : clip.trackId.startsWith('v');
}

export function clipNeedsReframe(document: ProjectDocument, clip: Clip): boolean {
  const asset = sizedVideo(document, clip);
  if (!asset || !onVideoTrack(document, clip)) return false;
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  return needsReframe(asset.width, asset.height, canvas.width, canvas.height);
}

/** Whether the inspector offers framing for the clip: a video (not a sticker) on a video track that has framing or another shape. */
export function clipOffersReframe(document: ProjectDocument, clip: Clip): boolean {
  const asset = document.assets.find((entry) => entry.id === clip.assetId);
  if (!asset || asset.type !== 'video' || isStickerAsset(asset) || !onVideoTrack(document, clip)) return false;
  return clip.reframe !== undefined || clipNeedsReframe(document, clip);
}

export function clipsNeedingReframe(document: ProjectDocument): readonly Clip[] {
  return document.clips.filter((clip) => clipNeedsReframe(document, clip));
}

/** The file a follow analysis reads: a copied asset's project copy only, else the asset's own file. */
export function reframeSourcePath(document: ProjectDocument, asset: Asset): string | undefined {
  const root = typeof document.projectRootPath === 'string' ? document.projectRootPath : undefined;
  const path = asset.storage === 'copied' ? resolveProjectPath(asset.path, root) : assetFilePath(asset, root);
  return path?.startsWith('/') ? path : undefined;
}

function clipLabel(document: ProjectDocument, clip: Clip): string {
  if (clip.label.trim() !== '') return clip.label;
  const asset = document.assets.find((entry) => entry.id === clip.assetId);
  return typeof asset?.name === 'string' && asset.name !== '' ? asset.name : clip.id;
}

function storedSettings(clip: Clip): ReframeSettingsPatch {
  return isRecord(clip.reframe) ? (clip.reframe as ReframeSettingsPatch) : {};
}

const UNDO_HINT = () => shortcutText('。可在右側「構圖」調整，⌘Z 可復原。');

export interface ReframeController {
  dialog(): ReframeDialogState | null;
  setDialog(dialog: ReframeDialogState | null): void;
  job(): ReframeJobState | null;
  pickClipId(): string | null;
  setPickClipId(id: string | null): void;
  offerReframeAfterFormatChange(project: ProjectDocument, formatLabel: string): void;
  openReframeDialogForSelection(): void;
  runReframe(clipIds: readonly string[], settings: ReframeSettingsPatch): Promise<boolean>;
  cancelReframe(): void;
  updateClipReframe(clipId: string, patch: ReframeSettingsPatch): Promise<boolean>;
  clearClipReframe(clipIds: readonly string[]): boolean;
  handleReframePick(x: number, y: number, frame: number, transformAt: (clip: Clip, frame: number) => ClipTransform | undefined): boolean;
}

export function createReframeController(services: ReframeServices): ReframeController {
  let dialog: ReframeDialogState | null = null;
  let job: ReframeJobState | null = null;
  let pickClipId: string | null = null;
  let cancelled = false;
  let currentRequestId: string | null = null;

  const setJob = (next: ReframeJobState | null) => {
    job = next;
    services.changed();
  };

  /** One clip reframed in the given document, or the message why not. */
  async function reframeClip(
    document: ProjectDocument,
    clip: Clip,
    patch: ReframeSettingsPatch,
    onProgress: (progress: ReframeProgress) => void,
  ): Promise<{ clip: Clip; shotChanges: number }> {
    const asset = sizedVideo(document, clip);
    if (!asset) return { clip, shotChanges: 0 };
    const settings = { ...reframeDefaults, ...storedSettings(clip), ...patch } as ReframeSettings;
    const canvas = canvasSizeForStyleGuide(document.styleGuide);
    const geometry = computeReframeGeometry(asset.width, asset.height, canvas.width, canvas.height);
    if (settings.mode !== 'follow') return { clip: applyReframe(clip, { settings, geometry }), shotChanges: 0 };
    const sourcePath = reframeSourcePath(document, asset);
    if (!sourcePath) throw new Error(`找不到「${clipLabel(document, clip)}」的原始影片檔。`);
    const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;
    const range = clipSourceRange(clip, fps);
    const requestId = `reframe_${clip.id}_${services.now()}`;
    currentRequestId = requestId;
    try {
      const result = await services.analyse({ requestId, sourcePath, ...range, detectShotChanges: settings.detectShotChanges !== false }, onProgress);
      const path = buildReframePath(result, geometry, {
        subject: settings.subject,
        composition: settings.composition,
        smoothing: settings.smoothing,
        detectShotChanges: settings.detectShotChanges,
        pickPoint: settings.subject === 'point' ? settings.pickPoint : undefined,
        fps,
        speed: typeof clip.speed === 'number' ? clip.speed : 1,
        durationFrames: clipPlacedFrames(clip),
      });
      return { clip: applyReframe(clip, { settings, geometry, path }), shotChanges: path.shotChangeFrames.length };
    } finally {
      currentRequestId = null;
    }
  }

  async function runReframe(clipIds: readonly string[], settings: ReframeSettingsPatch): Promise<boolean> {
    const start = services.document();
    const clips = clipIds.map((id) => start.clips.find((clip) => clip.id === id)).filter((clip): clip is Clip => clip !== undefined);
    if (clips.length === 0) return false;
    cancelled = false;
    dialog = null;
    setJob({ running: true, total: clips.length, index: 0, progress: 0, stage: 'subjects', clipLabel: clipLabel(start, clips[0]) });
    const done: Clip[] = [];
    const failures: string[] = [];
    let shotChanges = 0;
    for (const [index, original] of clips.entries()) {
      if (cancelled) break;
      const document = services.document();
      const clip = document.clips.find((entry) => entry.id === original.id) ?? original;
      const label = clipLabel(document, clip);
      setJob({ running: true, total: clips.length, index, progress: 0, stage: 'subjects', clipLabel: label });
      try {
        const result = await reframeClip(document, clip, settings, (progress) => {
          if (job) setJob({ ...job, progress: progress.progress, stage: progress.stage });
        });
        done.push(result.clip);
        shotChanges += result.shotChanges;
      } catch (error) {
        if (cancelled) break;
        failures.push(`${label || clip.id}：${error instanceof Error ? error.message : String(error)}`);
      }
    }
    setJob(null);
    if (done.length === 0) {
      if (cancelled) services.report('idle', '已取消重新構圖。');
      else services.report('error', `重新構圖失敗：${failures[0] ?? '沒有可處理的影片'}`);
      return false;
    }
    const replaced = new Map(done.map((clip) => [clip.id, clip]));
    const current = services.document();
    if (!services.commit(current.clips.map((clip) => replaced.get(clip.id) ?? clip))) return false;
    const mode = (settings.mode ?? 'follow') as ReframeMode;
    const parts = [`已用「${reframeModeLabels[mode]}」處理 ${done.length} 段影片`];
    if (mode === 'follow' && settings.detectShotChanges !== false) parts.push(`偵測到 ${shotChanges} 個換卡`);
    if (cancelled) parts.push('其餘已取消');
    if (failures.length > 0) parts.push(`${failures.length} 段失敗（${failures[0]}）`);
    services.report(failures.length > 0 ? 'error' : 'success', parts.join('，') + UNDO_HINT());
    return true;
  }

  function cancelReframe(): void {
    cancelled = true;
    if (currentRequestId) void services.cancelAnalysis(currentRequestId).catch(() => false);
  }

  function updateClipReframe(clipId: string, patch: ReframeSettingsPatch): Promise<boolean> {
    const clip = services.document().clips.find((entry) => entry.id === clipId);
    if (!clip) return Promise.resolve(false);
    const settings = { ...reframeDefaults, ...storedSettings(clip), mode: storedSettings(clip).mode ?? 'follow', ...patch };
    return runReframe([clipId], settings);
  }

  function clearClipReframe(clipIds: readonly string[]): boolean {
    const ids = new Set(clipIds);
    const document = services.document();
    if (!services.commit(document.clips.map((clip) => (ids.has(clip.id) ? clearReframe(clip) : clip)))) return false;
    services.report('success', '已取消構圖，回到完整畫面置中。');
    return true;
  }

  function openWith(document: ProjectDocument, formatLabel: string): boolean {
    const needing = clipsNeedingReframe(document).map((clip) => clip.id);
    if (needing.length === 0) return false;
    const selected = new Set(services.selectedClipIds());
    dialog = { clipIds: needing, selectedClipIds: needing.filter((id) => selected.has(id)), formatLabel };
    services.changed();
    return true;
  }

  return {
    dialog: () => dialog,
    setDialog(next) {
      dialog = next;
      services.changed();
    },
    job: () => job,
    pickClipId: () => pickClipId,
    setPickClipId(id) {
      pickClipId = id;
      services.changed();
    },
    offerReframeAfterFormatChange(project, formatLabel) {
      const canvas = canvasSizeForStyleGuide(project.styleGuide);
      const matching = project.clips.filter((clip) => {
        if (clip.reframe === undefined) return false;
        const asset = sizedVideo(project, clip);
        return asset !== undefined && !needsReframe(asset.width, asset.height, canvas.width, canvas.height);
      });
      if (matching.length > 0) {
        const ids = new Set(matching.map((clip) => clip.id));
        if (services.commit(project.clips.map((clip) => (ids.has(clip.id) ? clearReframe(clip) : clip))))
          services.report('success', `畫面比例跟素材一樣了，${matching.length} 段影片已回到完整畫面。`);
      }
      openWith(services.document(), formatLabel);
    },
    openReframeDialogForSelection() {
      if (!openWith(services.document(), '')) services.report('error', '目前沒有比例跟畫面不同的影片，不需要重新構圖。');
    },
    runReframe,
    cancelReframe,
    updateClipReframe,
    clearClipReframe,
    handleReframePick(x, y, frame, transformAt) {
      const clipId = pickClipId;
      pickClipId = null;
      services.changed();
      const document = services.document();
      const clip = document.clips.find((entry) => entry.id === clipId);
      const asset = clip ? sizedVideo(document, clip) : undefined;
      if (!clip || !asset) return false;
      const canvas = canvasSizeForStyleGuide(document.styleGuide);
      const transform = transformAt(clip, frame);
      const width = asset.width as number;
      const height = asset.height as number;
      const scale = Math.min(canvas.width / width, canvas.height / height) * (transform?.scale ?? 1);
      const shownWidth = width * scale;
      const shownHeight = height * scale;
      const left = (canvas.width - shownWidth) / 2 + ((transform?.xPercent ?? 0) / 100) * canvas.width;
      const top = (canvas.height - shownHeight) / 2 + ((transform?.yPercent ?? 0) / 100) * canvas.height;
      const px = (x * canvas.width - left) / shownWidth;
      const py = (y * canvas.height - top) / shownHeight;
      if (!(px >= 0 && px <= 1 && py >= 0 && py <= 1)) return false;
      const fps = typeof document.fps === 'number' ? document.fps : 30;
      const speed = typeof clip.speed === 'number' ? clip.speed : 1;
      const timeSeconds = (Math.max(0, frame - clip.timelineStartFrame) * speed) / Math.max(1, fps);
      void updateClipReframe(clip.id, { mode: 'follow', subject: 'point', pickPoint: { x: px, y: py, timeSeconds } });
      return true;
    },
  };
}
