// How an AI plan's operation reads for the user: the clip it touches by its words or label, times as
// HH:MM:SS:FF at the project's rate, the fields a style change touches and the motion it sets.
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';

const ANIMATION_NAMES: Readonly<Record<string, string>> = {
  fadeIn: '淡入',
  slideInLeft: '左滑入',
  slideInRight: '右滑入',
  slideInUp: '上滑入',
  slideInDown: '下滑入',
  zoomIn: '放大',
  popIn: '彈出',
  typewriter: '打字',
  bounceIn: '彈跳',
  blurIn: '模糊進場',
  stampIn: '蓋章',
  dropIn: '掉落',
  shakeIn: '抖入',
  spinIn: '旋轉進場',
  fadeOut: '淡出',
  slideOutLeft: '左滑出',
  slideOutRight: '右滑出',
  slideOutUp: '上滑出',
  slideOutDown: '下滑出',
  zoomOut: '縮小',
  popOut: '收彈',
  blurOut: '模糊退場',
  dropOut: '下墜',
  spinOut: '旋轉縮小',
  flickerOut: '閃滅',
  pulse: '呼吸',
  heartbeat: '心跳',
  jitter: '抖動',
  sway: '搖擺',
  float: '漂浮',
  bounce: '跳跳',
  neon: '霓虹',
  breathe: '明暗',
};

const STYLE_FIELDS: readonly (readonly [string, string, string])[] = [
  ['fontSize', '字級', 'px'],
  ['fontWeight', '字重', ''],
  ['fontFamily', '字型', ''],
  ['color', '字色', ''],
  ['xPercent', '水平位置', '%'],
  ['yPercent', '垂直位置', '%'],
  ['widthPercent', '寬度', ''],
  ['strokes', '外框', ''],
  ['shadow', '陰影', ''],
  ['glow', '發光', ''],
  ['backgroundBox', '底框', ''],
  ['opacity', '透明度', ''],
  ['align', '對齊', ''],
  ['letterSpacing', '字距', ''],
  ['lineHeight', '行高', ''],
];

/** A frame count as HH:MM:SS:FF at the rate. */
export function planTimecode(frame: number, fps: number): string {
  const rate = Math.max(1, Math.round(fps));
  const whole = Math.max(0, Math.round(frame));
  const seconds = Math.floor(whole / rate);
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${pad(Math.floor(seconds / 3600))}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}:${pad(whole % rate)}`;
}

const animationName = (value: unknown): string => {
  const type = isRecord(value) ? value.type : value;
  return typeof type === 'string' ? (ANIMATION_NAMES[type] ?? type) : String(type);
};

/** The operation as one line for the user. */
export function describeOperation(project: ProjectDocument, operation: JsonRecord): string {
  const fps = project.fps > 0 ? project.fps : 30;
  const time = (frame: unknown) => planTimecode(typeof frame === 'number' ? frame : 0, fps);
  const clip = project.clips.find((candidate) => candidate.id === operation.clipId);
  const words = clip ? (typeof clip.text === 'string' && clip.text.trim() !== '' ? clip.text : clip.label) : String(operation.clipId ?? '');
  const name = `「${words.length > 14 ? `${words.slice(0, 14)}…` : words}」`;
  switch (operation.op) {
    case 'set_text_style': {
      const style = isRecord(operation.textStyle) ? operation.textStyle : {};
      const parts = STYLE_FIELDS.filter(([key]) => style[key] !== undefined).map(([key, label, unit]) => {
        const value = style[key];
        return typeof value === 'string' || typeof value === 'number' ? `${label}${value}${unit}` : label;
      });
      return `文字 ${name}：調整${parts.join('、')}`;
    }
    case 'set_text_motion': {
      const parts = (
        [
          ['enterAnimation', '出現'],
          ['loopAnimation', '中間'],
          ['exitAnimation', '尾巴'],
        ] as const
      )
        .filter(([key]) => operation[key] !== undefined)
        .map(([key, label]) => `${label}${operation[key] === null ? '移除' : animationName(operation[key])}`);
      return `文字 ${name}：動作 ${parts.join(' → ')}`;
    }
    case 'apply_camera_effect':
      return `畫面 ${name}：在 ${time((clip?.timelineStartFrame ?? 0) + (typeof operation.frameOffset === 'number' ? operation.frameOffset : 0))} 加「${String(operation.effect)}」`;
    case 'set_transform': {
      const t = isRecord(operation.transform) ? operation.transform : {};
      const parts = [
        t.scale !== undefined ? `縮放 ${String(t.scale)}x` : '',
        t.xPercent !== undefined || t.yPercent !== undefined ? `位移 (${String(t.xPercent ?? 0)}%, ${String(t.yPercent ?? 0)}%)` : '',
        t.rotation !== undefined ? `旋轉 ${String(t.rotation)}°` : '',
        t.opacity !== undefined ? `透明度 ${String(t.opacity)}` : '',
      ].filter(Boolean);
      return `畫面 ${name}：${parts.length > 0 ? parts.join('、') : '調整畫面'}`;
    }
    case 'delete_clip':
      return `刪除 ${name}`;
    case 'add_marker':
      return `在 ${time(operation.frame)} 加標記「${String(operation.label ?? '')}」${typeof operation.note === 'string' && operation.note ? `：${operation.note}` : ''}`;
    case 'add_text': {
      const extras = [
        operation.popStyleId !== undefined ? '綜藝字卡樣式' : '',
        operation.textStyle !== undefined ? '自訂樣式' : '',
        operation.enterAnimation ? `出現${animationName(operation.enterAnimation)}` : '',
        operation.loopAnimation ? `中間${animationName(operation.loopAnimation)}` : '',
      ].filter(Boolean);
      return `新增文字「${String(operation.text ?? '')}」${extras.length > 0 ? `（${extras.join('、')}）` : ''}`;
    }
    case 'add_text_card':
      return `放字卡「${String(operation.label ?? operation.objectKey ?? '')}」${operation.text ? `，文字「${String(operation.text)}」` : ''}在 ${time(operation.timelineStartFrame)}`;
    case 'add_library_object':
      return `放貼紙「${String(operation.label ?? operation.objectKey ?? '')}」在 ${time(operation.timelineStartFrame)}`;
    case 'delete_range':
      return `刪除 ${time(operation.startFrame)}–${time(operation.endFrame)}`;
    case 'trim_clip':
      return `修剪 ${name}`;
    case 'move_clip':
      return `移動 ${name} 到 ${String(operation.trackId ?? '').toUpperCase()} ${time(operation.timelineStartFrame)}`;
    case 'set_audio':
      return `調整 ${name} 的聲音`;
    case 'add_motion_keyframe':
      return `${name} 加關鍵幀（第 ${String(operation.frameOffset ?? 0)} 格）`;
    case 'clear_motion_keyframes':
      return `清除 ${name} 的關鍵幀`;
    default:
      return String(operation.op ?? '');
  }
}
