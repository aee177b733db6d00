// The motion preview classes (motionPreview.css) that stand for each enter and exit type in the
// small demos of motion chips and text pack cards.

/** The preview token of each enter type. */
export const ENTER_PREVIEW_TOKENS: Readonly<Record<string, string>> = {
  fadeIn: 'fade',
  slideInLeft: 'slide-left',
  slideInRight: 'slide-right',
  slideInUp: 'slide-up',
  slideInDown: 'slide-down',
  zoomIn: 'zoom',
  popIn: 'pop',
  typewriter: 'typewriter',
  bounceIn: 'bounce',
  lightWipeIn: 'light-wipe',
  blurIn: 'blur',
  stampIn: 'stamp',
  dropIn: 'drop',
  shakeIn: 'shake',
  spinIn: 'spin',
};

/** The preview token of each exit type. */
export const EXIT_PREVIEW_TOKENS: Readonly<Record<string, string>> = {
  fadeOut: 'fade',
  slideOutLeft: 'slide-left',
  slideOutRight: 'slide-right',
  slideOutUp: 'slide-up',
  slideOutDown: 'slide-down',
  zoomOut: 'zoom',
  popOut: 'pop',
  blurOut: 'blur',
  dropOut: 'drop',
  spinOut: 'spin',
  flickerOut: 'flicker',
};
