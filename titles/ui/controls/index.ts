// The text paint controls shared by the text style inspector and the Text Studio options panel.
export { RangeControl, type RangeControlProps } from './components/RangeControl/RangeControl.tsx';
