// The title paint controls mounted on a blank page for the browser test: a gradient stop editor, a
// texture control and a fill colour control, each keeping its value as a host does, reporting every
// change on `korvelPaintControls.changes`.
import { createElement, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { normalizeTextTexture, type TextGradient, type TextTexture } from '../../project/ui/model/text/paintLayers.ts';
import { FillColorControl, FramePanel, GradientStopEditor, TextureControl } from '../../titles/ui/controls/index.ts';
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';

export const changes: { kind: string; value: unknown }[] = [];

function mount(id: string, element: ReturnType<typeof createElement>): void {
  const host = document.createElement('div');
  host.id = id;
  host.style.width = '320px';
  host.style.padding = '12px';
  document.body.append(host);
  createRoot(host).render(element);
}

function StopsHost({ colors }: { colors: readonly string[] }) {
  const [value, setValue] = useState<{ colors: readonly string[]; stops?: readonly number[] }>({ colors });
  return createElement(GradientStopEditor, {
    colors: value.colors,
    stops: value.stops,
    onChange: (change) => {
      changes.push({ kind: 'stops', value: change });
      setValue(change);
    },
  });
}

function TextureHost({ texture }: { texture: TextTexture }) {
  const [value, setValue] = useState(texture);
  return createElement(TextureControl, {
    paint: { color: '#3366cc', texture: value },
    onChange: ({ texture: next }) => {
      changes.push({ kind: 'texture', value: next });
      setValue(next);
    },
  });
}

function FillHost() {
  const [paint, setPaint] = useState<{ color: string; gradient?: TextGradient }>({
    color: '#ffffff',
    gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 90 },
  });
  return createElement(FillColorControl, {
    paint,
    onChange: (change) => {
      changes.push({ kind: 'fill', value: change });
      setPaint((current) => ({ ...current, ...change }));
    },
  });
}

export function mountStops(colors: readonly string[]): void {
  mount('stops', createElement(StopsHost, { colors }));
}

export function mountTexture(id: string, texture: unknown): void {
  mount(id, createElement(TextureHost, { texture: normalizeTextTexture(texture) }));
}

export function mountFill(): void {
  mount('fill', createElement(FillHost));
}

export function mountFrame(): void {
  mount(
    'frame',
    createElement(FramePanel, { style: normalizeTextStyle({ fontSize: 80 }), text: '你好', onChange: (change) => changes.push({ kind: 'frame', value: change }) }),
  );
}

/** How many pixels of the texture image under a sample are drawn (not fully transparent). */
export async function samplePixels(id: string): Promise<number> {
  const layer = document.querySelector<HTMLElement>(`#${id} .texture-sample-texture`);
  const match = layer ? /url\("?([^")]+)"?\)/.exec(getComputedStyle(layer).backgroundImage) : null;
  if (!match) return -1;
  const image = new Image();
  image.src = match[1];
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d')!;
  context.drawImage(image, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let drawn = 0;
  for (let index = 3; index < data.length; index += 4) if (data[index] > 0) drawn += 1;
  return drawn;
}
