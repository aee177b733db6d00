// The background of a title made from outside text (an SRT cue, a JianYing text): nothing behind
// the letters, and a box that stays off until the user turns it on, with the box's usual look ready
// for that moment.
import type { TextBackgroundBox } from './textStyle.ts';

/** To spread into a style before it is normalised, which fills the box's remaining keys. */
export function defaultTextBackground(): { readonly backgroundColor: string; readonly backgroundBox: Partial<TextBackgroundBox> } {
  return {
    backgroundColor: 'transparent',
    backgroundBox: {
      enabled: false,
      color: '#000000',
      opacity: 0.62,
      borderRadius: 10,
      paddingX: 14,
      paddingY: 8,
      widthMode: 'auto',
      heightMode: 'auto',
      offsetX: 0,
      offsetY: 0,
    },
  };
}
