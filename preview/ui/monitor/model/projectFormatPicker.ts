// What the project format picker shows and applies: the presets by group, the ratio a typed size
// reads as, and a typed size checked into a format or the message that refuses it.
import {
  ASPECT_RATIOS,
  aspectRatioForSize,
  CANVAS_FORMAT_PRESETS,
  canvasSizeForStyleGuide,
  customCanvasSizeProblem,
  type AspectRatio,
  type CanvasFormatPreset,
  type CanvasSize,
  type StyleGuideCanvas,
} from '../../../../project/ui/model/canvas.ts';

export interface ProjectFormat {
  readonly aspectRatio: AspectRatio;
  readonly canvasSize: CanvasSize;
}

export interface PresetGroup {
  readonly group: string;
  readonly presets: readonly CanvasFormatPreset[];
}

/** The presets in their listed order, gathered under their group's first appearance. */
export function presetGroups(presets: readonly CanvasFormatPreset[] = CANVAS_FORMAT_PRESETS): readonly PresetGroup[] {
  const groups = new Map<string, CanvasFormatPreset[]>();
  for (const preset of presets) groups.set(preset.group, [...(groups.get(preset.group) ?? []), preset]);
  return [...groups].map(([group, members]) => ({ group, presets: members }));
}

function greatestDivisor(a: number, b: number): number {
  return b === 0 ? a : greatestDivisor(b, a % b);
}

/** "—" for a size that cannot be used, the listed ratio's name, else the reduced "w:h". */
export function manualRatioText(width: number, height: number): string {
  if (customCanvasSizeProblem(width, height) !== undefined) return '—';
  const ratio = aspectRatioForSize({ width, height });
  if (ratio !== 'custom') return ratio;
  const divisor = greatestDivisor(width, height);
  return `${width / divisor}:${height / divisor}`;
}

/** A typed size as a format, or the message why it cannot be one. */
export function manualFormat(width: number, height: number): { readonly format: ProjectFormat } | { readonly problem: string } {
  const problem = customCanvasSizeProblem(width, height);
  if (problem !== undefined) return { problem };
  return { format: { aspectRatio: aspectRatioForSize({ width, height }), canvasSize: { width, height } } };
}

/** The format a project's style guide holds; a missing or unknown ratio is read from the size. */
export function projectFormatOf(styleGuide: StyleGuideCanvas | undefined): ProjectFormat {
  const canvasSize = canvasSizeForStyleGuide(styleGuide);
  const stored = styleGuide?.aspectRatio;
  const aspectRatio = (ASPECT_RATIOS as readonly unknown[]).includes(stored) ? (stored as AspectRatio) : aspectRatioForSize(canvasSize);
  return { aspectRatio, canvasSize };
}
