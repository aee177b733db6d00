// Edits of an enter or exit animation from the studio's fine-tuning editor.
import type { TextEnterAnimation, TextExitAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';

export type ExitAnchor = 'tail' | 'absolute';

export const EXIT_ANCHORS: readonly { readonly anchor: ExitAnchor; readonly label: string }[] = [
  { anchor: 'tail', label: '貼齊文字結尾' },
  { anchor: 'absolute', label: '指定開始時間' },
];

/** How an exit is placed: at a start time when absolute or offset, else against the text's end. */
export function exitAnchorOf(animation: TextExitAnimation): ExitAnchor {
  return animation.startMode === 'absolute' || animation.startOffset > 0 ? 'absolute' : 'tail';
}

/** The exit with a new anchor; either way it starts over at offset 0. */
export function setExitAnchor(animation: TextExitAnimation, anchor: ExitAnchor): TextExitAnimation {
  const { startMode: _startMode, ...rest } = animation;
  return anchor === 'absolute' ? { ...rest, startMode: 'absolute', startOffset: 0 } : { ...rest, startOffset: 0 };
}

/** The animation with a new start time; an exit given one is placed absolutely. */
export function setStartOffset<T extends TextEnterAnimation | TextExitAnimation>(animation: T, seconds: number, isExit: boolean): T {
  const startOffset = Math.max(0, seconds);
  return isExit && startOffset > 0 ? ({ ...animation, startOffset, startMode: 'absolute' } as T) : { ...animation, startOffset };
}
