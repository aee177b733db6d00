// The font picker mounted on a blank page for the browser test, keeping its value and favourites as
// a host does and reporting every chosen value on `korvelFontPicker.chosen`.
import { createElement, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { FontPicker } from '../../titles/ui/fonts/index.ts';
import type { SystemFontFace } from '../../titles/ui/fonts/model/fontOptions.ts';

export const chosen: string[] = [];

const FACES: SystemFontFace[] = [
  { family: 'DejaVu Serif', localizedFamily: 'DejaVu Serif', postscriptName: 'DejaVuSerif', style: 'Book', localizedStyle: 'Book' },
  { family: 'DejaVu Sans', localizedFamily: 'DejaVu Sans', postscriptName: 'DejaVuSans-Bold', style: 'Bold', localizedStyle: 'Bold' },
];

function PickerHost({ value, families }: { value: string; families: readonly string[] }) {
  const [current, setCurrent] = useState(value);
  const [favorites, setFavorites] = useState<readonly string[]>([]);
  return createElement(FontPicker, {
    value: current,
    favorites,
    systemFamilies: families,
    status: 'ready',
    faces: FACES,
    onChange: (next) => {
      chosen.push(next);
      setCurrent(next);
    },
    onToggleFavorite: (entry) => setFavorites((list) => (list.includes(entry) ? list.filter((item) => item !== entry) : [...list, entry])),
  });
}

/** Mounts a picker for `value` over `families` in a 320-pixel column below some other content. */
export function mountPicker(value: string, families: readonly string[]): void {
  const host = document.createElement('div');
  host.id = 'picker';
  host.style.cssText = 'width: 320px; padding: 12px; margin-top: 40px;';
  document.body.append(host);
  createRoot(host).render(createElement(PickerHost, { value, families }));
}
