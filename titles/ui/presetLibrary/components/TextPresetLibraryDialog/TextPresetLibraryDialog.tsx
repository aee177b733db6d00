// The text preset library dialog: the style and motion presets of the project as cards, saving the
// selected clip's look or motion, importing and exporting preset files, and applying a preset to the
// clip or to the characters selected in its text.
import { useMemo, useRef, useState, type ChangeEvent } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { TopLayerModal } from '../../../../../pages/ground/modal/TopLayerModal.tsx';
import { useStyleLibraryPrefs } from '../../../../../pages/ui/styleLibrary/useStyleLibraryPrefs.ts';
import type { CanvasSize } from '../../../../../pages/ui/textLayout/index.ts';
import {
  addMotionPreset,
  addStylePreset,
  exportMotionPreset,
  exportPresetPack,
  exportStylePreset,
  importPresetFile,
  removeMotionPreset,
  removeStylePreset,
  type TextMotionPreset,
  type TextPresetLibrary,
  type TextStylePreset,
} from '../../../../../pages/ui/textPresets/textPresets.ts';
import { selectionLabel, textSelection, type TextRange } from '../../../model/textRunEdits.ts';
import { offerTextDownload } from '../../download.ts';
import { applyMotionPreset, applyStylePreset } from '../../model/presetApply.ts';
import {
  MOTION_NAME_PROMPT,
  motionPresetFromClip,
  PRESET_PACK_FILE_NAME,
  presetFileName,
  proposedMotionName,
  proposedStyleName,
  STYLE_NAME_PROMPT,
  stylePresetFromClip,
} from '../../model/presetSave.ts';
import { visibleStylePresets } from '../../model/visiblePresets.ts';
import { clipTargetName, TextStyleApplyDialog } from '../TextStyleApplyDialog/TextStyleApplyDialog.tsx';
import { MotionCards, StyleCards } from './PresetCards.tsx';
import './TextPresetLibraryDialog.css';

export type PresetLibrarySection = 'style' | 'motion';

export interface TextPresetLibraryDialogProps {
  readonly canvasSize?: CanvasSize;
  readonly fps?: number;
  readonly initialSection: PresetLibrarySection;
  readonly library: TextPresetLibrary;
  /** The selected text clip, or none. */
  readonly clip: Clip | null;
  readonly textRange: TextRange | null;
  /** The category ids the style library shows; the stored preference by default. */
  readonly visibleCategoryIds?: readonly string[];
  readonly onClose: () => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
  readonly onTextRangeChange: (range: TextRange | null) => void;
  readonly onUpdateClip: (clip: Clip) => void;
  /** Asks for a name; the browser's prompt by default. */
  readonly prompt?: (message: string, proposed: string) => string | null;
  /** Tells of a failed import; the browser's alert by default. */
  readonly alert?: (message: string) => void;
}

export const PRESET_FILE_TYPES = '.json,.textstyle.json,.textmotion.json,.textpresetpack.json,application/json';
const IMPORT_FAILED = '文字 preset 匯入失敗。';
const DEFAULT_CANVAS: CanvasSize = { width: 3840, height: 2160 };

/** The dialog's title on each section. */
export function presetLibraryTitle(section: PresetLibrarySection): string {
  return section === 'style' ? '文字樣式庫' : '文字動作庫';
}

const browserPrompt = (message: string, proposed: string): string | null => window.prompt(message, proposed);
const browserAlert = (message: string): void => window.alert(message);

export function TextPresetLibraryDialog({
  canvasSize = DEFAULT_CANVAS,
  fps = 30,
  initialSection,
  library,
  clip,
  textRange,
  visibleCategoryIds,
  onClose,
  onLibraryChange,
  onTextRangeChange,
  onUpdateClip,
  prompt = browserPrompt,
  alert = browserAlert,
}: TextPresetLibraryDialogProps) {
  const [section, setSection] = useState<PresetLibrarySection>(initialSection);
  const [status, setStatus] = useState('');
  const [applyPresetId, setApplyPresetId] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const prefs = useStyleLibraryPrefs();
  const visible = visibleCategoryIds ?? prefs.visibleCategoryIds;
  const styles = useMemo(() => visibleStylePresets(library.textStyles, visible), [library.textStyles, visible]);
  const title = presetLibraryTitle(section);
  const text = clip && typeof clip.text === 'string' ? clip.text : '';
  const range = clip ? (textSelection(text, textRange) ?? null) : null;
  const context = { canvasSize, fps };

  const applyStyle = (preset: TextStylePreset, selection: TextRange | null) => {
    if (!clip) return;
    const outcome = applyStylePreset(preset, clip, selection, context);
    // The line shows what the last apply said; a plain apply says nothing.
    setStatus(outcome.message ?? '');
    if (outcome.changed) onUpdateClip(outcome.clip);
  };
  const applyMotion = (preset: TextMotionPreset) => {
    if (!clip) return;
    setStatus('');
    onUpdateClip(applyMotionPreset(preset, clip));
  };

  const saveStyle = () => {
    if (!clip) return;
    const name = prompt(STYLE_NAME_PROMPT, proposedStyleName(clip))?.trim();
    if (!name) return;
    onLibraryChange(addStylePreset(library, stylePresetFromClip(clip, name, canvasSize, fps)));
  };
  const saveMotion = () => {
    if (!clip) return;
    const name = prompt(MOTION_NAME_PROMPT, proposedMotionName(clip))?.trim();
    if (!name) return;
    onLibraryChange(addMotionPreset(library, motionPresetFromClip(clip, name)));
  };

  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    try {
      onLibraryChange(importPresetFile(await file.text(), library));
    } catch (error) {
      const message = error instanceof Error ? error.message : '';
      alert(message !== '' ? message : IMPORT_FAILED);
    } finally {
      // The same file can be chosen again.
      input.value = '';
    }
  };

  const reportRange = (area: HTMLTextAreaElement) => {
    const picked = textSelection(text, { startOffset: area.selectionStart, endOffset: area.selectionEnd });
    onTextRangeChange(picked ?? null);
  };

  const applyPreset = applyPresetId !== null && clip ? library.textStyles.find((preset) => preset.presetId === applyPresetId) : undefined;

  return (
    <TopLayerModal label={title} onDismiss={onClose}>
      <section className="dialog-frame text-preset-library" role="dialog" aria-label={title}>
        <header className="dialog-frame-header text-preset-library-header">
          <div className="text-preset-library-heading">
            <h2>{title}</h2>
            <p className="text-preset-library-note">從 Text 選單開啟，集中管理文字樣式與動作。選取文字 clip 後可直接儲存或套用。</p>
          </div>
          <button type="button" className="text-preset-library-close" onClick={onClose}>
            關閉
          </button>
        </header>
        <div className="text-preset-library-tabs" role="tablist">
          {(['style', 'motion'] as const).map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              className={section === id ? 'text-preset-library-tab is-on' : 'text-preset-library-tab'}
              aria-selected={section === id}
              onClick={() => setSection(id)}
            >
              {id === 'style' ? '樣式' : '動作'}
            </button>
          ))}
        </div>
        <div className="dialog-frame-body text-preset-library-body">
          <div className="text-preset-library-actions">
            <button type="button" disabled={!clip} onClick={saveStyle}>
              儲存目前樣式
            </button>
            <button type="button" disabled={!clip} onClick={saveMotion}>
              儲存文字動作
            </button>
            <button type="button" onClick={() => fileInput.current?.click()}>
              匯入 Preset
            </button>
            <input ref={fileInput} type="file" accept={PRESET_FILE_TYPES} hidden onChange={(event) => void importFile(event)} />
            <button type="button" onClick={() => offerTextDownload(exportPresetPack('Text Preset Pack', library), PRESET_PACK_FILE_NAME)}>
              匯出整包
            </button>
          </div>
          <p className="text-preset-library-status" role="status">
            {status}
          </p>
          <div className="text-preset-library-target">
            {clip ? (
              <>
                <span className="text-preset-library-label">
                  套用目標 <strong>{clipTargetName(clip)}</strong>
                </span>
                <textarea
                  className="text-preset-library-text"
                  readOnly
                  rows={2}
                  value={text}
                  aria-label="套用目標文字"
                  onSelect={(event) => reportRange(event.currentTarget)}
                  onBlur={(event) => reportRange(event.currentTarget)}
                />
                <span className="text-preset-library-selection">{selectionLabel(text, range)}</span>
              </>
            ) : (
              <p className="text-preset-library-no-clip">目前沒有選取文字 clip；可以管理、匯入、匯出 preset，但套用按鈕會先停用。</p>
            )}
          </div>
          {section === 'style' ? (
            <StyleCards
              presets={styles}
              canApply={clip !== null}
              hasSelection={range !== null}
              onApplyAttributes={(preset) => setApplyPresetId(preset.presetId)}
              onApplyWhole={(preset) => applyStyle(preset, null)}
              onApplySelection={(preset) => applyStyle(preset, range)}
              onExport={(preset) => offerTextDownload(exportStylePreset(preset), presetFileName(preset.presetName, 'style'))}
              onDelete={(preset) => onLibraryChange(removeStylePreset(library, preset.presetId))}
            />
          ) : (
            <MotionCards
              presets={library.textMotions}
              canApply={clip !== null}
              onApply={applyMotion}
              onExport={(preset) => offerTextDownload(exportMotionPreset(preset), presetFileName(preset.presetName, 'motion'))}
              onDelete={(preset) => onLibraryChange(removeMotionPreset(library, preset.presetId))}
            />
          )}
        </div>
      </section>
      {applyPreset && clip ? (
        <TextStyleApplyDialog
          canvasSize={canvasSize}
          fps={fps}
          clip={clip}
          library={library}
          initialPresetId={applyPreset.presetId}
          visibleCategoryIds={visible}
          onClose={() => setApplyPresetId(null)}
          onUpdateClip={onUpdateClip}
        />
      ) : null}
    </TopLayerModal>
  );
}
