// The dynamic caption editor ("語音跟讀"): the caption's mode as cards, the settings of that mode,
// the colours, and its word timings. A caption switched off without timings leaves the clip.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { DYNAMIC_CAPTION_MODES, normalizeDynamicCaption, timingStatusText, type DynamicCaption } from '../../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { ColorSwatch, RangeControl } from '../../../controls/index.ts';
import { ACTIVE_ANIMATION_CARDS, CAPTION_MODE_CARDS, captionText, editDynamicCaption, parseKeywords } from '../../model/captionEdits.ts';
import { ChipChoice } from '../ChipChoice/ChipChoice.tsx';
import { ChoiceCards, type ChoiceCard } from '../ChoiceCards/ChoiceCards.tsx';
import { CommitField } from '../CommitField/CommitField.tsx';
import { CaptionTimingEditor, type CaptionTimingLayout } from '../CaptionTimingEditor/CaptionTimingEditor.tsx';
import { FollowControls } from './FollowControls.tsx';
import './DynamicCaptionEditor.css';

export interface DynamicCaptionEditorProps {
  readonly clip: Clip;
  readonly fps: number;
  /** The clip's length in frames; without it the editor shows only the timing summary. */
  readonly durationFrames?: number;
  readonly playheadFrame?: number;
  readonly onChange: (clip: Clip) => void;
  readonly onSeek?: (frame: number) => void;
  /** How the word timings are shown ("full" by default; Text Studio shows them as fields beside its timeline lane). */
  readonly timingLayout?: CaptionTimingLayout;
  /** The selected word timing when the host keeps it. */
  readonly selectedTimingIndex?: number;
  readonly onSelectedTimingIndexChange?: (index: number) => void;
}

function ColorField({ label, value, onChange }: { label: string; value: string; onChange: (color: string) => void }): ReactElement {
  return (
    <label className="dynamic-caption-editor-row">
      <span>{label}</span>
      <ColorSwatch label={label} color={value} onChange={(color) => onChange(color.toUpperCase())} />
    </label>
  );
}

function KeywordsField({ keywords, onCommit }: { keywords: readonly string[]; onCommit: (keywords: readonly string[]) => void }): ReactElement {
  return (
    <label className="dynamic-caption-editor-row">
      <span>關鍵詞</span>
      <CommitField name="關鍵詞" placeholder="AI, 重點, 注意" shown={keywords.join(', ')} read={parseKeywords} onCommit={onCommit} />
    </label>
  );
}

const MODE_CARDS: readonly ChoiceCard<DynamicCaption['mode']>[] = CAPTION_MODE_CARDS.map(({ mode, ...card }) => ({ key: mode, ...card }));

export function DynamicCaptionEditor(props: DynamicCaptionEditorProps): ReactElement {
  const { clip, fps, durationFrames, playheadFrame = 0, onChange, onSeek } = props;
  const text = captionText(clip);
  const caption = normalizeDynamicCaption(text, clip.dynamicCaption);
  const edit = (change: Partial<DynamicCaption>) => onChange(editDynamicCaption(clip, change));
  const modeLabel = DYNAMIC_CAPTION_MODES.find(([mode]) => mode === caption.mode)?.[1] ?? '';
  const wordOrPhrase = caption.mode === 'word' || caption.mode === 'phrase';
  const custom = caption.colorMode === 'custom';
  return (
    <details className="dynamic-caption-editor" open={caption.mode !== 'off'}>
      <summary>
        <span>語音跟讀</span>
        <span className="dynamic-caption-editor-mode">{modeLabel}</span>
      </summary>
      <ChoiceCards name="跟讀模式" cards={MODE_CARDS} chosen={caption.mode} onChoose={(mode) => edit({ mode })} />
      {caption.mode !== 'off' ? (
        <div className="dynamic-caption-editor-settings">
          {caption.mode === 'karaoke' || caption.mode === 'reveal' ? <FollowControls caption={caption} onEdit={edit} /> : null}
          {wordOrPhrase ? (
            <>
              <ChipChoice
                name="跟讀動作"
                label="跟讀動作"
                options={ACTIVE_ANIMATION_CARDS.map((card) => ({
                  key: card.animation,
                  name: card.name,
                  title: card.hint,
                  label: (
                    <>
                      <strong>{card.mark}</strong>
                      <span>{card.name}</span>
                    </>
                  ),
                }))}
                chosen={caption.activeAnimation}
                onChoose={(activeAnimation) => edit({ activeAnimation })}
              />
              {caption.activeAnimation !== 'highlight' ? (
                <RangeControl
                  label="動作強度"
                  value={caption.animationIntensity}
                  min={20}
                  max={100}
                  step={5}
                  onChange={(animationIntensity) => edit({ animationIntensity })}
                />
              ) : null}
              <RangeControl
                label="未讀透明度"
                value={caption.inactiveOpacity}
                min={0.15}
                max={0.95}
                step={0.05}
                onChange={(inactiveOpacity) => edit({ inactiveOpacity })}
              />
              <KeywordsField keywords={caption.keywords} onCommit={(keywords) => edit({ keywords })} />
              {custom ? <ColorField label="關鍵詞顏色" value={caption.keywordColor} onChange={(keywordColor) => edit({ keywordColor })} /> : null}
              {caption.mode === 'phrase' ? (
                <RangeControl label="每句字詞數" value={caption.phraseSize} min={2} max={12} onChange={(phraseSize) => edit({ phraseSize })} />
              ) : null}
            </>
          ) : null}
          {caption.mode !== 'reveal' ? (
            <>
              <label className="dynamic-caption-editor-row">
                <span>本體外觀</span>
                <select
                  aria-label="本體外觀"
                  value={caption.colorMode}
                  onChange={(event) => edit({ colorMode: event.currentTarget.value === 'base' ? 'base' : 'custom' })}
                >
                  <option value="base">沿用本體樣式</option>
                  <option value="custom">跟讀變色</option>
                </select>
              </label>
              {custom ? (
                <>
                  <ColorField label="跟讀顏色" value={caption.highlightColor} onChange={(highlightColor) => edit({ highlightColor })} />
                  {caption.mode === 'karaoke' ? (
                    <>
                      <ColorField label="未讀顏色" value={caption.unreadColor} onChange={(unreadColor) => edit({ unreadColor })} />
                      <ColorField label="已讀顏色" value={caption.readColor} onChange={(readColor) => edit({ readColor })} />
                    </>
                  ) : null}
                </>
              ) : (
                <p className="dynamic-caption-editor-note">沿用字型與外觀的字面、字邊及材質；跟讀動作和字詞時間照常生效。</p>
              )}
            </>
          ) : null}
          {durationFrames !== undefined && durationFrames > 0 ? (
            <CaptionTimingEditor
              text={text}
              caption={clip.dynamicCaption}
              durationFrames={durationFrames}
              fps={fps}
              playheadFrame={playheadFrame}
              onChange={(next) => onChange({ ...clip, dynamicCaption: next })}
              onSeek={onSeek}
              {...(props.timingLayout ? { layout: props.timingLayout } : {})}
              {...(props.selectedTimingIndex !== undefined ? { selectedIndex: props.selectedTimingIndex } : {})}
              {...(props.onSelectedTimingIndexChange ? { onSelectedIndexChange: props.onSelectedTimingIndexChange } : {})}
            />
          ) : (
            <p className="dynamic-caption-editor-note">{timingStatusText(text, clip.dynamicCaption)}</p>
          )}
        </div>
      ) : null}
    </details>
  );
}
