// The names Text Studio shows for the enter and exit animation types and the easings, with a one-line
// hint for each type's preset chip.
import { LOOP_TYPES } from '../../../../../project/ui/model/text/textAnimation.ts';
import type { EnterType, ExitType, TextAnimationEasing } from '../../../../../project/ui/model/text/textAnimation.ts';

export interface MotionTypeEntry<T extends string> {
  readonly type: T;
  readonly label: string;
  readonly hint: string;
}

export const STUDIO_ENTER_TYPES: readonly MotionTypeEntry<EnterType>[] = [
  { type: 'fadeIn', label: '淡入', hint: '最低調，慢慢浮現' },
  { type: 'slideInLeft', label: '從左滑入', hint: '從左側滑進畫面' },
  { type: 'slideInRight', label: '從右滑入', hint: '從右側滑進畫面' },
  { type: 'slideInUp', label: '往上滑入', hint: '字幕標準進場，由下往上' },
  { type: 'slideInDown', label: '往下滑入', hint: '由上往下落到定位' },
  { type: 'zoomIn', label: '放大進場', hint: '輕微放大淡入' },
  { type: 'popIn', label: '彈出', hint: '綜藝最常用，重點字跳出來' },
  { type: 'typewriter', label: '打字', hint: '逐字出現，旁白 / 思考' },
  { type: 'bounceIn', label: '彈跳', hint: '由下往上彈起' },
  { type: 'lightWipeIn', label: '掃光 wipe', hint: '文字留在原位，光帶掃過揭字' },
  { type: 'blurIn', label: '模糊變清楚', hint: '由糊變清楚，電影感' },
  { type: 'stampIn', label: '蓋章重擊', hint: '從大砸下，震撼 / 結論' },
  { type: 'dropIn', label: '掉落彈跳', hint: '從上方掉下來彈兩下' },
  { type: 'shakeIn', label: '抖動進場', hint: '邊抖邊出現，驚訝 / 生氣' },
  { type: 'spinIn', label: '旋轉進場', hint: '轉一圈放大登場' },
];

export const STUDIO_EXIT_TYPES: readonly MotionTypeEntry<ExitType>[] = [
  { type: 'fadeOut', label: '淡出', hint: '最低調，慢慢消失' },
  { type: 'slideOutLeft', label: '往左滑出', hint: '往左側滑出畫面' },
  { type: 'slideOutRight', label: '往右滑出', hint: '往右側滑出畫面' },
  { type: 'slideOutUp', label: '往上滑出', hint: '往上飄走' },
  { type: 'slideOutDown', label: '往下滑出', hint: '字幕標準退場' },
  { type: 'zoomOut', label: '縮小', hint: '縮小淡出' },
  { type: 'popOut', label: '收彈', hint: '微放大後消失' },
  { type: 'blurOut', label: '模糊消失', hint: '變糊消失' },
  { type: 'dropOut', label: '下墜', hint: '往下掉出畫面，失落 / 搞笑' },
  { type: 'spinOut', label: '旋轉縮小', hint: '轉著縮小消失' },
  { type: 'flickerOut', label: '閃爍消失', hint: '閃幾下才消失' },
];

export const STUDIO_EASINGS: readonly { readonly easing: TextAnimationEasing; readonly label: string }[] = [
  { easing: 'linear', label: '等速' },
  { easing: 'easeInCubic', label: '慢 → 快' },
  { easing: 'easeOutCubic', label: '快 → 慢（最自然）' },
  { easing: 'easeInOutCubic', label: '慢 → 快 → 慢' },
  { easing: 'easeOutBack', label: '衝過頭再彈回' },
  { easing: 'easeInBack', label: '先往後縮再衝' },
];

/** The studio's name of an enter, exit or loop type; the type itself when it is unknown. */
export function studioMotionLabel(type: unknown): string {
  const entry = [...STUDIO_ENTER_TYPES, ...STUDIO_EXIT_TYPES].find((candidate) => candidate.type === type);
  if (entry) return entry.label;
  const loop = LOOP_TYPES.find(([value]) => value === type);
  return loop ? loop[1] : String(type);
}
