// The face menu of the title editors: for a family with two or more installed faces, a "粗細" menu
// of its faces by weight, the first entry returning to the plain weight setting. The plain weight
// menu (the fallback) shows instead for other families, and beside the menu while no face is chosen.
import { useMemo, type ReactNode } from 'react';
import { faceEntryLabel, faceMenuFamily, faceNamedBy, facesOfFamily, fontFaceChoice, type SystemFontFace } from '../../model/fontOptions.ts';
import './FontFaceSelect.css';

export interface FontFaceSelectProps {
  readonly value: string;
  readonly faces: readonly SystemFontFace[];
  /** A face was chosen: `value` is its font-family list; the style's weight becomes "400" (see `fontFaceChoice`). */
  readonly onChooseFace: (value: string, face: SystemFontFace) => void;
  /** The weight setting was chosen again: the font family becomes the family alone. */
  readonly onChooseWeightSetting: (family: string) => void;
  readonly fallback: ReactNode;
}

export function FontFaceSelect({ value, faces, onChooseFace, onChooseWeightSetting, fallback }: FontFaceSelectProps) {
  const family = faceMenuFamily(value, faces);
  const familyFaces = useMemo(() => facesOfFamily(family, faces), [family, faces]);
  const named = faceNamedBy(value, faces);
  if (familyFaces.length < 2) return <>{fallback}</>;
  const chosen = named && familyFaces.includes(named) ? named.postscriptName : '';
  return (
    <>
      <label className="font-face-select">
        <span>粗細</span>
        <select
          aria-label="字體粗細（字面）"
          value={chosen}
          onChange={(event) => {
            const face = familyFaces.find((entry) => entry.postscriptName === event.target.value);
            if (face) onChooseFace(fontFaceChoice(face).fontFamily, face);
            else onChooseWeightSetting(family);
          }}
        >
          <option value="">依字重設定</option>
          {familyFaces.map((face) => (
            <option key={face.postscriptName} value={face.postscriptName}>
              {faceEntryLabel(face)}
            </option>
          ))}
        </select>
      </label>
      {!chosen && fallback}
    </>
  );
}
