// The browser of saved motion presets: search, categories and one card per preset with an
// animated preview of its enter animation.
import { useState, type CSSProperties, type ReactElement } from 'react';
import type { TextMotionPreset } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { demoSeconds, filterMotionPresets, MOTION_CATEGORIES, type MotionCategory } from '../model/presetBrowser.ts';
import { enterDemoClass } from '../model/motionDemo.ts';
import { studioMotionLabel } from '../model/motionTypes.ts';
import '../../../../../pages/ui/textMotion/motionPreview.css';
import './MotionPanels.css';

export interface MotionPresetBrowserProps {
  readonly presets: readonly TextMotionPreset[];
  readonly onApply: (preset: TextMotionPreset) => void;
}

function PresetCard({ preset, onApply }: { preset: TextMotionPreset; onApply: () => void }): ReactElement {
  const enter = preset.enterAnimation;
  const exit = preset.exitAnimation;
  const style = { '--text-preview-duration': `${demoSeconds(enter.duration)}s` } as CSSProperties;
  return (
    <article className="motion-preset-card motion-preview-host" style={style} tabIndex={0} aria-label={preset.presetName}>
      <div className="motion-preset-card-stage">
        <div className={enterDemoClass(enter.type)}>{preset.preview.sampleText || '文字動作'}</div>
        <span className="motion-preset-card-hover">滑過預覽</span>
      </div>
      <strong className="motion-preset-card-name">{preset.presetName}</strong>
      <span className="motion-preset-card-types">{`${enter.enabled ? studioMotionLabel(enter.type) : '進'} → ${exit.enabled ? studioMotionLabel(exit.type) : '出'}`}</span>
      <span className="motion-preset-card-summary">{preset.preview.summary.slice(0, 2).join(' · ')}</span>
      <button type="button" onClick={onApply}>
        套用
      </button>
    </article>
  );
}

export function MotionPresetBrowser({ presets, onApply }: MotionPresetBrowserProps): ReactElement {
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<MotionCategory>('all');
  const matches = filterMotionPresets(presets, query, category);
  return (
    <div className="motion-preset-browser">
      <div className="motion-preset-browser-bar">
        <input type="search" aria-label="搜尋文字動作" placeholder="搜尋文字動作" value={query} onChange={(event) => setQuery(event.currentTarget.value)} />
        <span className="motion-preset-browser-count">{`${matches.length}/${presets.length}`}</span>
      </div>
      <div className="motion-preset-browser-categories" role="group" aria-label="文字效果分類">
        {MOTION_CATEGORIES.map(([value, label]) => (
          <button key={value} type="button" aria-pressed={category === value} onClick={() => setCategory(value)}>
            {label}
          </button>
        ))}
      </div>
      {matches.length === 0 ? (
        <p className="motion-panel-empty">找不到符合的文字動作。</p>
      ) : (
        <div className="motion-preset-browser-cards">
          {matches.map((preset) => (
            <PresetCard key={preset.presetId} preset={preset} onApply={() => onApply(preset)} />
          ))}
        </div>
      )}
    </div>
  );
}
