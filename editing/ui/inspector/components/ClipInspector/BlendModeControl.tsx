// How a video clip mixes with the tracks below it, labelled in the system's language.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { BLEND_MODES, type BlendMode } from '../../../../../project/ui/model/clipVideo.ts';
import { clipBlendMode } from '../../../../../preview/ui/plan/previewRules.ts';
import { blendModeTexts } from '../../model/clipInspector.ts';

function systemLanguages(): readonly string[] {
  return typeof navigator === 'undefined' ? [] : navigator.languages;
}

export function BlendModeControl({ clip, onChange }: { readonly clip: Clip; readonly onChange: (mode: BlendMode) => void }) {
  const texts = blendModeTexts(systemLanguages());
  const shown = clipBlendMode(clip);
  return (
    <label className="inspector-field blend-mode-control" title={texts.tooltip}>
      {texts.label}
      <select
        value={shown}
        onChange={(event) => {
          const mode = event.currentTarget.value;
          if ((BLEND_MODES as readonly string[]).includes(mode) && mode !== shown) onChange(mode as BlendMode);
        }}
      >
        <option value="normal">{texts.modes.normal}</option>
        {texts.groups.map((group) => (
          <optgroup key={group.label} label={group.label}>
            {group.modes.map((mode) => (
              <option key={mode} value={mode}>
                {texts.modes[mode]}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
    </label>
  );
}
