// The onboarding's sample project: five title cards on a dark blue background, three seconds each,
// with one tutorial marker at the start of each card. Needs no media files.
import { addTextClip } from '../../../editing/ui/editor/textClip.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import type { Marker, MarkerColor } from '../../../project/ui/model/markers.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';

export const SAMPLE_PROJECT_NAME = '範例：柯維迅裁五分鐘上手';
export const SAMPLE_BACKGROUND = '#06185e';
const CARD_SECONDS = 3;

export interface SampleCard {
  readonly text: string;
  readonly label: string;
  readonly color: MarkerColor;
  readonly note: string;
}

export const SAMPLE_CARDS: readonly SampleCard[] = [
  { text: '歡迎使用柯維迅裁', label: '開始', color: 'blue', note: '按空白鍵播放／暫停；J／K／L 倒轉、停、快轉。' },
  { text: '雙擊字卡就能改字', label: '改字', color: 'green', note: '在時間軸上雙擊這張字卡，直接打字；右邊「文字動作」可以換樣式與動畫。' },
  { text: 'B 刀片・Delete 刪除', label: '剪接', color: 'yellow', note: '按 B 換成刀片在播放頭切開；選取後按 Delete 刪除、Shift+Delete 刪除並把後面往前補。' },
  { text: 'Ctrl+Shift+A 叫 AI 幫你剪', label: 'AI', color: 'red', note: 'AI 工作台有一鍵按鈕：去停頓、自動上字幕、直式版、找精華、YouTube 章節、檢查口誤。' },
  { text: '做好了就輸出', label: '輸出', color: 'blue', note: '右上角「輸出」：社群 MP4、H.265 小檔案、Apple ProRes，或只要聲音 WAV／MP3。' },
];

// The cards' look: large heavy white text in the middle of the picture.
const CARD_STYLE = { fontSize: 120, fontWeight: '800', color: '#ffffff', align: 'center', xPercent: 50, yPercent: 50 } as const;

/** Three seconds in whole frames, halves rounded up (90 at 30 fps, 72 at 24). */
export function sampleCardFrames(fps: number): number {
  return Math.floor(fps * CARD_SECONDS + 0.5);
}

/**
 * Builds the sample from a new empty project. `start` gives the new project (a fresh one by
 * default); `now` stamps the id, the clips and the markers. Fails with the card edit's reason.
 */
export function buildSampleProject(now: Date = new Date(), start: (now: Date) => ProjectDocument = createNewProject): ProjectDocument {
  const base = start(now);
  let project: ProjectDocument = {
    ...base,
    id: `project_sample_${now.getTime()}`,
    name: SAMPLE_PROJECT_NAME,
    styleGuide: { ...base.styleGuide, aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 }, solidBackground: { enabled: true, color: SAMPLE_BACKGROUND } },
  };
  const length = sampleCardFrames(project.fps);
  const createdAt = now.toISOString();
  const markers: Marker[] = [];
  const textStyle = normalizeTextStyle(CARD_STYLE);
  SAMPLE_CARDS.forEach((card, index) => {
    const frame = index * length;
    const added = addTextClip(project, { text: card.text, timelineStartFrame: frame, durationFrames: length, trackId: 'v1', label: card.label, source: 'user' }, now);
    if (!added.ok) throw new Error(added.reason);
    project = { ...added.project, clips: added.project.clips.map((clip) => (clip.id === added.clip.id ? { ...clip, textStyle } : clip)) };
    markers.push({ id: `marker_sample_${index + 1}`, frame, label: card.label, color: card.color, note: card.note, source: 'user', createdAt });
  });
  return { ...project, markers };
}
