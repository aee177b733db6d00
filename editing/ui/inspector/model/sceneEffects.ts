// Scene effects: small stickers of emoji and variety words that comment on a moment. Each is a set of
// timed text clips with ready-made animations and, for some, a camera move on the picture under the
// playhead, inserted at the playhead as one undoable edit.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { popStyleById } from '../../../../pages/ui/textCards/presetTables.ts';
import { scaleStyleToCanvas } from '../../../../pages/ui/textPaint/scaleStyle.ts';
import { addTextClip } from '../../agent/ops/placements.ts';
import { applyCameraEffect, cameraEffects, visualClipAtFrame } from '../../timeline/ops/cameraEffects.ts';
import { enterAnimationFromPreset, exitAnimationFromPreset, loopAnimationFromPreset } from './textMotionPresets.ts';

export type SceneCategory = 'reaction' | 'emphasis' | 'mood' | 'camera';
export const sceneEffectCategories: readonly (readonly [SceneCategory, string])[] = [
  ['reaction', '情緒反應'],
  ['emphasis', '重點強調'],
  ['mood', '氛圍點綴'],
  ['camera', '鏡頭'],
];

export interface SceneElement {
  readonly text: string;
  readonly x: number;
  readonly y: number;
  readonly size: number;
  readonly pop?: string;
  readonly delay: number;
  readonly enter?: string;
  readonly loop?: string;
  readonly exit?: string;
}

export interface SceneEffect {
  readonly id: string;
  readonly label: string;
  readonly icon: string;
  readonly hint: string;
  readonly category: SceneCategory;
  readonly duration: number;
  readonly camera?: string;
  readonly elements: readonly SceneElement[];
}

export const sceneEmojiStyle = {
  fontFamily: 'Apple Color Emoji, Segoe UI Emoji, Noto Color Emoji, PingFang TC, sans-serif',
  fontWeight: '400',
  color: '#ffffff',
  backgroundColor: 'rgba(0, 0, 0, 0)',
  strokes: [],
  glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
  shadow: { enabled: true, color: '#000000', blur: 10, opacity: 0.35, x: 0, y: 4 },
  backgroundBox: { enabled: false, color: '#000000', opacity: 0, borderRadius: 0, paddingX: 0, paddingY: 0 },
  align: 'center',
  lineHeight: 1.1,
} as const;

// text, x, y, size, POP style (empty: emoji style), delay, enter, loop, exit ('' for an empty slot)
type Row = readonly [string, number, number, number, string, number, string, string, string];
const el = ([text, x, y, size, pop, delay, enter, loop, exit]: Row): SceneElement => ({
  text,
  x,
  y,
  size,
  ...(pop ? { pop: `korvel4k_pop_${pop}` } : {}),
  delay,
  ...(enter ? { enter } : {}),
  ...(loop ? { loop } : {}),
  ...(exit ? { exit } : {}),
});
const scene = (id: string, label: string, icon: string, hint: string, category: SceneCategory, duration: number, camera: string, rows: readonly Row[]): SceneEffect => ({
  id: `scene_${id}`,
  label,
  icon,
  hint,
  category,
  duration,
  ...(camera ? { camera } : {}),
  elements: rows.map(el),
});

const elementScenes: readonly SceneEffect[] = [
  scene('shock', '震驚', '‼️', '驚嘆號重擊＋鏡頭放大', 'reaction', 1.6, 'zoomPunch', [
    ['‼️', 72, 22, 120, '', 0, 'stampIn', 'jitter', 'popOut'],
    ['震驚', 72, 40, 64, 'variety_comic', 0.15, 'stampIn', '', 'fadeOut'],
  ]),
  scene('question', '黑人問號', '❓', '三個問號依序冒出', 'reaction', 2, '', [
    ['❓', 64, 26, 90, '', 0, 'popIn', 'sway', 'zoomOut'],
    ['❓', 76, 18, 110, '', 0.15, 'popIn', 'sway', 'zoomOut'],
    ['❓', 86, 30, 80, '', 0.3, 'popIn', 'sway', 'zoomOut'],
  ]),
  scene('love', '心動', '💕', '愛心漂浮', 'reaction', 2.2, '', [
    ['💗', 30, 30, 90, '', 0, 'popIn', 'float', 'fadeOut'],
    ['💕', 70, 24, 110, '', 0.2, 'popIn', 'heartbeat', 'fadeOut'],
    ['💓', 58, 12, 70, '', 0.4, 'popIn', 'float', 'fadeOut'],
  ]),
  scene('angry', '生氣', '💢', '青筋跳動＋鏡頭抖動', 'reaction', 1.6, 'shake', [
    ['💢', 70, 20, 120, '', 0, 'popIn', 'heartbeat', 'popOut'],
    ['氣死', 70, 38, 64, 'variety_red_burst', 0.1, 'shakeIn', 'jitter', 'fadeOut'],
  ]),
  scene('lol', '笑死', '🤣', '爆笑跳跳＋節奏彈跳', 'reaction', 1.8, 'beatBounce', [
    ['🤣', 74, 22, 110, '', 0, 'spinIn', 'bounce', 'zoomOut'],
    ['笑死', 50, 62, 80, 'variety_yellow', 0.1, 'stampIn', 'bounce', 'popOut'],
  ]),
  scene('awkward', '尷尬', '😅', '汗滴滑落＋省略號', 'reaction', 2.2, '', [
    ['💧', 66, 20, 80, '', 0, 'dropIn', 'float', 'dropOut'],
    ['好尷尬…', 70, 36, 56, 'variety_ice', 0.25, 'typewriter', '', 'fadeOut'],
  ]),
  scene('speechless', '無言', '😑', '省略號＋翻白眼', 'reaction', 2.2, '', [
    ['😑', 72, 22, 100, '', 0, 'dropIn', '', 'fadeOut'],
    ['……', 72, 38, 70, 'variety_white_black', 0.3, 'typewriter', '', 'fadeOut'],
    ['🙄', 30, 16, 70, '', 0.5, 'slideInRight', 'float', 'slideOutLeft'],
  ]),
  scene('cold', '好冷', '🥶', '冷場發抖', 'reaction', 2, '', [
    ['🥶', 72, 22, 110, '', 0, 'popIn', 'jitter', 'zoomOut'],
    ['好冷…', 72, 40, 60, 'variety_ice', 0.15, 'fadeIn', 'jitter', 'fadeOut'],
  ]),
  scene('like', '讚啦', '👍', '比讚＋綜藝字', 'emphasis', 1.8, '', [
    ['👍', 76, 26, 120, '', 0, 'bounceIn', 'pulse', 'popOut'],
    ['讚啦！', 50, 62, 80, 'variety_yellow', 0.1, 'popIn', 'pulse', 'popOut'],
  ]),
  scene('warning', '注意', '⚠️', '警告標籤閃爍', 'emphasis', 2, '', [
    ['⚠️', 30, 20, 100, '', 0, 'stampIn', 'breathe', 'fadeOut'],
    ['注意！', 50, 20, 64, 'label_warning', 0.1, 'stampIn', '', 'fadeOut'],
  ]),
  scene('correct', '正確', '⭕', '大圈蓋章', 'emphasis', 1.5, '', [
    ['⭕', 50, 45, 160, '', 0, 'stampIn', '', 'fadeOut'],
    ['正確', 50, 72, 70, 'variety_mint', 0.12, 'popIn', '', 'fadeOut'],
  ]),
  scene('wrong', '錯誤', '❌', '大叉蓋章＋抖動', 'emphasis', 1.5, '', [
    ['❌', 50, 45, 160, '', 0, 'stampIn', 'jitter', 'fadeOut'],
    ['錯！', 50, 72, 70, 'variety_red_burst', 0.12, 'shakeIn', '', 'fadeOut'],
  ]),
  scene('money', '賺爛', '💰', '錢袋掉落', 'emphasis', 2, '', [
    ['💰', 25, 30, 90, '', 0, 'dropIn', 'bounce', 'dropOut'],
    ['💰', 50, 22, 110, '', 0.15, 'dropIn', 'bounce', 'dropOut'],
    ['💰', 75, 30, 90, '', 0.3, 'dropIn', 'bounce', 'dropOut'],
  ]),
  scene('fire', '爆紅', '🔥', '火焰跳動＋霓虹字', 'emphasis', 2, '', [
    ['🔥', 28, 70, 100, '', 0, 'popIn', 'jitter', 'zoomOut'],
    ['🔥', 72, 70, 100, '', 0.1, 'popIn', 'jitter', 'zoomOut'],
    ['太狂了', 50, 30, 80, 'neon_gold', 0.2, 'stampIn', 'pulse', 'flickerOut'],
  ]),
  scene('sparkle', '閃亮', '✨', '四周星光閃爍', 'mood', 2, '', [
    ['✨', 18, 20, 70, '', 0, 'popIn', 'breathe', 'fadeOut'],
    ['✨', 82, 18, 90, '', 0.15, 'popIn', 'breathe', 'fadeOut'],
    ['✨', 14, 72, 80, '', 0.3, 'popIn', 'breathe', 'fadeOut'],
    ['✨', 86, 70, 70, '', 0.45, 'popIn', 'breathe', 'fadeOut'],
  ]),
  scene('idea', '靈光一閃', '💡', '燈泡亮起', 'mood', 1.8, '', [
    ['💡', 70, 18, 120, '', 0, 'dropIn', 'breathe', 'zoomOut'],
    ['✨', 80, 10, 60, '', 0.3, 'popIn', 'pulse', 'fadeOut'],
  ]),
  scene('party', '慶祝', '🎉', '拉炮＋恭喜', 'mood', 2.2, '', [
    ['🎉', 20, 30, 110, '', 0, 'spinIn', 'sway', 'zoomOut'],
    ['🎊', 80, 30, 110, '', 0.1, 'spinIn', 'sway', 'zoomOut'],
    ['恭喜！', 50, 22, 84, 'variety_red_burst', 0.2, 'stampIn', 'pulse', 'popOut'],
  ]),
  scene('yummy', '好好吃', '😋', '美食反應', 'mood', 2, '', [
    ['😋', 74, 24, 110, '', 0, 'bounceIn', 'float', 'zoomOut'],
    ['好好吃～', 50, 64, 70, 'variety_pink', 0.15, 'popIn', 'sway', 'popOut'],
  ]),
  scene('heartbreak', '心碎', '💔', '心碎掉落', 'mood', 2, '', [['💔', 70, 24, 120, '', 0, 'popIn', 'jitter', 'dropOut']]),
];

export const sceneEffects: readonly SceneEffect[] = [
  ...elementScenes,
  ...cameraEffects.map((effect): SceneEffect => ({
    id: `scene_camera_${effect.type}`,
    label: effect.label,
    icon: effect.icon,
    hint: effect.hint,
    category: 'camera',
    duration: effect.samples[effect.samples.length - 1].frame30 / 30,
    camera: effect.type,
    elements: [],
  })),
];

export interface SceneClipSpec {
  readonly text: string;
  readonly label: string;
  readonly timelineStartFrame: number;
  readonly durationFrames: number;
  readonly textStyle: TextStyle;
  readonly transform?: { readonly scale: number; readonly xPercent: 0; readonly yPercent: 0; readonly rotation: 0; readonly opacity: 1 };
  readonly enterAnimation?: unknown;
  readonly loopAnimation?: unknown;
  readonly exitAnimation?: unknown;
}

const DESIGN_CANVAS = { width: 3840, height: 2160 };

/** The scene's elements as text clips from the playhead; all of them end together. */
export function sceneTextClips(effect: SceneEffect, playheadFrame: number, fps: number, canvas = { width: 1920, height: 1080 }): SceneClipSpec[] {
  const rate = fps > 0 ? fps : 30;
  const total = Math.max(1, Math.round(effect.duration * rate));
  const start = Math.max(0, Math.round(playheadFrame));
  const k = Math.max(0.1, canvas.height / 1080);
  return effect.elements.map((element, index) => {
    const delay = Math.min(total - 1, Math.max(0, Math.round(element.delay * rate)));
    const pop = element.pop ? popStyleById(element.pop) : undefined;
    const base = pop
      ? scaleStyleToCanvas(DESIGN_CANVAS, pop.style, canvas)
      : {
          ...sceneEmojiStyle,
          shadow: { ...sceneEmojiStyle.shadow, blur: sceneEmojiStyle.shadow.blur * k, x: sceneEmojiStyle.shadow.x * k, y: sceneEmojiStyle.shadow.y * k },
        };
    const size = element.size * k;
    const fontSize = Math.min(160, size);
    const textStyle = normalizeTextStyle({ ...base, fontSize, xPercent: element.x, yPercent: element.y, widthPercent: 60, align: 'center' });
    const scale = Math.round((size / fontSize) * 1000) / 1000;
    return {
      text: element.text,
      label: `情境・${effect.label}${effect.elements.length > 1 ? ` ${index + 1}` : ''}`,
      timelineStartFrame: start + delay,
      durationFrames: Math.max(1, total - delay),
      textStyle,
      ...(scale > 1.001 ? { transform: { scale, xPercent: 0 as const, yPercent: 0 as const, rotation: 0 as const, opacity: 1 as const } } : {}),
      ...(element.enter ? { enterAnimation: enterAnimationFromPreset(element.enter) } : {}),
      ...(element.loop ? { loopAnimation: loopAnimationFromPreset(element.loop) } : {}),
      ...(element.exit ? { exitAnimation: exitAnimationFromPreset(element.exit) } : {}),
    };
  });
}

export type SceneInsertResult =
  | { readonly ok: true; readonly project: ProjectDocument; readonly clipIds: readonly string[]; readonly message: string }
  | { readonly ok: false; readonly error: string };

/** The scene's clips and camera move added to the document, or why not. */
export function insertSceneEffect(
  document: ProjectDocument,
  effect: SceneEffect,
  playheadFrame: number,
  canvas: { width: number; height: number },
  now: number,
): SceneInsertResult {
  const fps = document.fps > 0 ? document.fps : 30;
  const picture = effect.camera ? visualClipAtFrame(document, playheadFrame) : undefined;
  if (effect.camera && !picture && effect.elements.length === 0) return { ok: false, error: '播放頭下沒有影片或圖片片段，無法套用鏡頭效果。' };
  let project = document;
  const clipIds: string[] = [];
  try {
    for (const spec of sceneTextClips(effect, playheadFrame, fps, canvas)) {
      const added = addTextClip(project, { text: spec.text, label: spec.label, timelineStartFrame: spec.timelineStartFrame, durationFrames: spec.durationFrames }, now);
      const { text: _text, label: _label, timelineStartFrame: _start, durationFrames: _length, ...extra } = spec;
      const clip = { ...added.clip, ...extra } as Clip;
      project = { ...added.project, clips: added.project.clips.map((candidate) => (candidate.id === clip.id ? clip : candidate)) };
      clipIds.push(clip.id);
    }
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  let cameraNote = '';
  if (effect.camera && picture) {
    const moved = applyCameraEffect(picture, effect.camera, playheadFrame - picture.timelineStartFrame, fps);
    if (!moved.ok) return { ok: false, error: moved.error };
    project = { ...project, clips: project.clips.map((candidate) => (candidate.id === picture.id ? moved.clip : candidate)) };
    cameraNote = `，鏡頭效果套在「${picture.label}」`;
  } else if (effect.camera) {
    cameraNote = '（播放頭下沒有影片，略過鏡頭效果）';
  }
  return { ok: true, project, clipIds, message: shortcutText(`已插入情境動畫「${effect.label}」（${clipIds.length} 個元件${cameraNote}；可 ⌘Z 復原）。`) };
}
