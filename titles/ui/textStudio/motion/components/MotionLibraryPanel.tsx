// The motion library node: the one-click combinations, the built-in and the user's motion presets,
// and saving the card's enter and exit as a new motion.
import { useState, type ReactElement } from 'react';
import { isBuiltInPreset } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { mergeAnimationPatch } from '../../../../../pages/ui/textMotion/motionPresets.ts';
import type { StudioPanelProps } from '../../studioPanel.ts';
import { applyMotionPreset, saveMotionPreset } from '../model/slotOptions.ts';
import { MotionComboList } from './MotionComboList.tsx';
import { MotionPresetBrowser } from './MotionPresetBrowser.tsx';
import './MotionPanels.css';

export function MotionLibraryPanel({ clip, library, onUpdateClip, onLibraryChange }: StudioPanelProps): ReactElement {
  const [name, setName] = useState('');
  const builtIn = library.textMotions.filter((preset) => isBuiltInPreset(preset));
  const mine = library.textMotions.filter((preset) => !isBuiltInPreset(preset));
  return (
    <div className="motion-library-panel">
      <section aria-label="一鍵組合">
        <h4>一鍵組合</h4>
        <MotionComboList clip={clip} onApply={(partial) => onUpdateClip(mergeAnimationPatch(clip, partial))} />
      </section>
      <section aria-label="內建組合">
        <h4>{`內建組合（${builtIn.length}）`}</h4>
        <MotionPresetBrowser presets={builtIn} onApply={(preset) => onUpdateClip(applyMotionPreset(clip, preset))} />
      </section>
      <section aria-label="我的動作">
        <h4>{`我的動作（${mine.length}）`}</h4>
        {mine.length === 0 ? (
          <p className="motion-panel-empty">還沒有存過動作。</p>
        ) : (
          <MotionPresetBrowser presets={mine} onApply={(preset) => onUpdateClip(applyMotionPreset(clip, preset))} />
        )}
        <form
          className="motion-save-form"
          onSubmit={(event) => {
            event.preventDefault();
            onLibraryChange(saveMotionPreset(library, clip, name));
            setName('');
          }}
        >
          <input aria-label="我的動作名稱" placeholder="把目前的入場＋出場存成…" value={name} onChange={(event) => setName(event.currentTarget.value)} />
          <button type="submit">存</button>
        </form>
      </section>
    </div>
  );
}
