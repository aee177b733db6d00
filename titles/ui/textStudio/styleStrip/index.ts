// Text Studio's style strip: the user's and the built-in text styles above the stage.
export { StyleStrip, type StyleStripProps } from './components/StyleStrip/StyleStrip.tsx';
