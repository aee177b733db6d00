// The apply-text-style dialog: one style preset's checked attribute groups copied onto one clip,
// previewed exactly as they would be applied.
import { useId, useMemo, useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { TopLayerModal } from '../../../../../pages/ground/modal/TopLayerModal.tsx';
import { useStyleLibraryPrefs } from '../../../../../pages/ui/styleLibrary/useStyleLibraryPrefs.ts';
import { styleApplyGroups, type StyleApplyAttribute } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import type { CanvasSize } from '../../../../../pages/ui/textLayout/index.ts';
import type { TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { applyPreviewStyle } from '../../model/applyPreviewStyle.ts';
import { applyPresetAttributes, FIRST_APPLY_ATTRIBUTES } from '../../model/presetApply.ts';
import { visibleStylePresets } from '../../model/visiblePresets.ts';
import './TextStyleApplyDialog.css';

export interface TextStyleApplyDialogProps {
  readonly canvasSize?: CanvasSize;
  readonly fps?: number;
  readonly clip: Clip;
  readonly library: TextPresetLibrary;
  readonly initialPresetId?: string;
  /** The category ids the style library shows; the stored preference by default. */
  readonly visibleCategoryIds?: readonly string[];
  readonly onClose: () => void;
  readonly onUpdateClip: (clip: Clip) => void;
}

const TITLE = '套用文字樣式';
const PREVIEW_LENGTH = 24;
const DEFAULT_CANVAS: CanvasSize = { width: 3840, height: 2160 };

/** What the dialog names the clip by: its label, else its text, else its id. */
export function clipTargetName(clip: Clip): string {
  if (clip.label.trim() !== '') return clip.label;
  if (typeof clip.text === 'string' && clip.text.trim() !== '') return clip.text;
  return clip.id;
}

function previewText(clip: Clip): string {
  const text = typeof clip.text === 'string' && clip.text.trim() !== '' ? clip.text : clip.label.trim() !== '' ? clip.label : '文字樣式';
  return Array.from(text).slice(0, PREVIEW_LENGTH).join('');
}

export function TextStyleApplyDialog({
  canvasSize = DEFAULT_CANVAS,
  fps = 30,
  clip,
  library,
  initialPresetId,
  visibleCategoryIds,
  onClose,
  onUpdateClip,
}: TextStyleApplyDialogProps) {
  const prefs = useStyleLibraryPrefs();
  const visible = visibleCategoryIds ?? prefs.visibleCategoryIds;
  const offered = useMemo(() => visibleStylePresets(library.textStyles, visible), [library.textStyles, visible]);
  const [presetId, setPresetId] = useState(() => offered.find((preset) => preset.presetId === initialPresetId)?.presetId ?? offered[0]?.presetId ?? '');
  const [attributes, setAttributes] = useState<readonly StyleApplyAttribute[]>(FIRST_APPLY_ATTRIBUTES);
  const [status, setStatus] = useState('');
  const selectId = useId();
  const preset = offered.find((entry) => entry.presetId === presetId);
  const context = { canvasSize, fps };
  const outcome = preset ? applyPresetAttributes(preset, clip, attributes, context) : undefined;
  const shown = outcome?.clip ?? clip;

  const toggle = (key: StyleApplyAttribute, on: boolean) =>
    setAttributes((current) =>
      styleApplyGroups()
        .map((group) => group.key)
        .filter((group) => (group === key ? on : current.includes(group))),
    );

  const apply = () => {
    if (!preset || !outcome) return;
    if (!outcome.changed) {
      setStatus(outcome.message ?? '');
      return;
    }
    onUpdateClip(outcome.clip);
    onClose();
  };

  return (
    <TopLayerModal label={TITLE} onDismiss={onClose}>
      <section className="dialog-frame text-style-apply-dialog" role="dialog" aria-label={TITLE}>
        <header className="dialog-frame-header">
          <div className="text-style-apply-heading">
            <h2>{TITLE}</h2>
            <p className="text-style-apply-note">勾選要套用的屬性，只覆蓋勾選的部分。</p>
          </div>
          <button type="button" className="text-style-apply-close" onClick={onClose}>
            關閉
          </button>
        </header>
        <div className="dialog-frame-body text-style-apply-body">
          <div className="text-style-apply-target">
            <span className="text-style-apply-label">套用目標</span>
            <strong>{clipTargetName(clip)}</strong>
          </div>
          <div className="text-style-apply-preview">
            <span className="text-style-apply-preview-text" style={applyPreviewStyle(shown.textStyle)}>
              {previewText(clip)}
            </span>
            <span className="text-style-apply-preview-caption">{preset ? `預覽：${preset.presetName}（勾選屬性）` : '未選樣式'}</span>
          </div>
          <label className="text-style-apply-label" htmlFor={selectId}>
            套用樣式
          </label>
          {offered.length > 0 ? (
            <select
              id={selectId}
              className="text-style-apply-select"
              value={presetId}
              onChange={(event) => {
                setPresetId(event.target.value);
                setStatus('');
              }}
            >
              {offered.map((entry) => (
                <option key={entry.presetId} value={entry.presetId}>
                  {entry.presetName}
                </option>
              ))}
            </select>
          ) : (
            <p className="text-style-apply-empty">樣式庫是空的：先在文字樣式庫儲存樣式。</p>
          )}
          <fieldset className="text-style-apply-groups">
            <legend>只套用這些屬性</legend>
            {styleApplyGroups().map((group) => (
              <label key={group.key} className="text-style-apply-group">
                <input type="checkbox" checked={attributes.includes(group.key)} onChange={(event) => toggle(group.key, event.target.checked)} />
                {group.label}
              </label>
            ))}
          </fieldset>
        </div>
        <footer className="dialog-frame-footer text-style-apply-footer">
          <span className="text-style-apply-status" role="status">
            {status}
          </span>
          <button type="button" className="is-primary" disabled={!preset} onClick={apply}>
            套用勾選的屬性
          </button>
          <button type="button" onClick={onClose}>
            取消
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}
