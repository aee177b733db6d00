// The text style inspector: the sections (content, layers, font, look, position, advanced) that edit
// one text clip's style, or several selected text clips at once. Every change reaches the host as a
// whole new clip (or as one change for the selected clips in batch mode).
import { useRef, useState, type ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipRangeText, normalizeTextRuns } from '../../../../../project/ui/model/text/textRuns.ts';
import { FONT_WEIGHTS } from '../../../../../project/ui/model/text/textStyle.ts';
import { shortcutText } from '../../../../../pages/ground/keys/keyTable.ts';
import { normalizeAdvancedText } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { AnchorChoice, CaptionLayoutPanel, GlyphShapeControls, RangeControl } from '../../../controls/index.ts';
import { AdvancedTextEditor, GraphicLayerEditor } from '../../../editors/index.ts';
import { FontFaceSelect, FontPicker, useSystemFonts } from '../../../fonts/index.ts';
import type { TextRange } from '../../../model/textRunEdits.ts';
import { useTextStyleEditing, type SelectedClipsTextChange } from '../../hooks/useTextStyleEditing.ts';
import { isSizeChipActive, quickBarSize, SCREEN_ALIGN_BUTTONS, screenAlignClip, SIZE_CHIPS } from '../../model/textStyleEdits.ts';
import { MediaFillPicker, type MediaFillAssetOption } from '../MediaFillPicker/MediaFillPicker.tsx';
import { StyleStack } from '../StyleStack/StyleStack.tsx';
import './TextStyleInspector.css';

export const INSPECTOR_SECTIONS = ['content', 'layers', 'font', 'look', 'position', 'advanced'] as const;
export type InspectorSection = (typeof INSPECTOR_SECTIONS)[number];

export interface TextStyleInspectorProps {
  readonly clip: Clip;
  readonly canvasSize?: { readonly width: number; readonly height: number };
  readonly mediaFillAssets?: readonly MediaFillAssetOption[];
  readonly playheadFrame?: number;
  readonly projectFps?: number;
  readonly projectRootPath?: string;
  readonly textPresetLibrary?: unknown;
  readonly selectedTextClipIds?: readonly string[];
  /** The character selection, when the host owns it. */
  readonly selectedTextRange?: TextRange | null;
  /** Sections to show; all when absent. */
  readonly sections?: readonly InspectorSection[];
  readonly styleTreeFocusKey?: string;
  readonly styleTreeAddOpenDefault?: boolean;
  readonly hideFrame?: boolean;
  readonly allowExtrusion?: boolean;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateSelectedClipTextProperties?: (clipIds: readonly string[], change: SelectedClipsTextChange) => void;
  readonly onSelectedTextRangeChange?: (range: TextRange | null) => void;
  readonly onPreviewCaptionBeatSplit?: (maxCharacters: number) => void;
  readonly onNavigateToFrame?: (frame: number) => void;
}

const WEIGHT_LABELS: Readonly<Record<(typeof FONT_WEIGHTS)[number], string>> = {
  '400': 'Regular',
  '600': 'Semi Bold',
  '700': 'Bold',
  '800': 'Extra Bold',
  '900': 'Black',
};
const ALIGNS = [
  ['left', '靠左'],
  ['center', '置中'],
  ['right', '靠右'],
] as const;

function Select<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}): ReactElement {
  return (
    <label className="text-style-inspector-select">
      <span>{label}</span>
      <select aria-label={label} value={value} onChange={(event) => onChange(event.currentTarget.value as T)}>
        {options.map(([id, text]) => (
          <option key={id} value={id}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function TextStyleInspector(props: TextStyleInspectorProps): ReactElement {
  const { clip, sections, canvasSize = { width: 3840, height: 2160 }, allowExtrusion = true, hideFrame = false } = props;
  const shown = (section: InspectorSection) => !sections || sections.includes(section);
  const all = !sections;
  const editing = useTextStyleEditing(props);
  const { selection, batch, fontStyle, stackStyle, wholeStyle } = editing;
  const fonts = useSystemFonts();
  const [addOpen, setAddOpen] = useState(props.styleTreeAddOpenDefault === true);
  const addToggle = useRef<HTMLButtonElement>(null);
  const text = clipRangeText(clip);
  const runs = normalizeTextRuns(text, clip.textRuns) ?? [];

  return (
    <div className="text-style-inspector">
      {batch && (shown('content') || shown('layers')) ? (
        <p className="text-style-inspector-note">
          {`批次模式：${props.selectedTextClipIds?.length ?? 0} 個文字片段。右側顯示主要片段目前值；只有你實際調整的欄位才會套用全部，不會自動更換其他樣式或 preset。文字內容、局部選字與文字關鍵影格仍只修改主要片段。`}
        </p>
      ) : null}

      {shown('content') ? (
        <section className="text-style-inspector-section" aria-label="文字內容">
          <label className="text-style-inspector-text">
            <span>文字內容</span>
            <textarea
              aria-label="文字內容"
              value={text}
              rows={3}
              onChange={(event) => editing.updateTextContent(event.currentTarget.value)}
              onSelect={(event) => editing.selectText(event.currentTarget.selectionStart, event.currentTarget.selectionEnd, false)}
              onBlur={(event) => editing.selectText(event.currentTarget.selectionStart, event.currentTarget.selectionEnd, true)}
            />
          </label>
          {selection ? (
            <p className="text-style-inspector-note">{`正在調整選取文字「${text.slice(selection.startOffset, selection.endOffset)}」的字型外觀。位置、對齊與文字框仍套用整段。`}</p>
          ) : null}
          <details className="text-style-inspector-runs">
            <summary>
              局部文字 <small>{runs.length === 0 ? '沒有局部樣式' : `${runs.length} 段局部樣式`}</small>
            </summary>
            <p className="text-style-inspector-note">先在上方拖選文字，再從樣式 Preset 套用。沒有選字時會套用整段。</p>
            <div className="text-style-inspector-buttons">
              <button type="button" disabled={!selection} onClick={editing.clearSelectedTextRuns}>
                清除選字樣式
              </button>
              <button type="button" disabled={runs.length === 0} onClick={editing.clearAllTextRuns}>
                清除全部局部樣式
              </button>
            </div>
            <ul>
              {runs.map((run) => (
                <li key={run.id}>
                  <strong>{text.slice(run.startOffset, run.endOffset)}</strong> <small>{run.label ?? `${run.startOffset}-${run.endOffset}`}</small>
                </li>
              ))}
            </ul>
          </details>
        </section>
      ) : null}

      {shown('layers') && !batch ? <GraphicLayerEditor clip={clip} onChange={props.onUpdateClip} /> : null}

      {shown('font') ? (
        <section className="text-style-inspector-section" aria-label="基本字型">
          <header className="text-style-inspector-heading">
            <h3>基本字型</h3>
            {shown('look') ? (
              <button
                ref={addToggle}
                type="button"
                className="text-style-inspector-add"
                aria-label="新增文字效果"
                title="新增效果（顏色、字邊、立體邊、字暈光、字陰影…）"
                aria-pressed={addOpen}
                onClick={() => setAddOpen(!addOpen)}
              >
                ＋
              </button>
            ) : null}
          </header>
          <FontPicker
            value={fontStyle.fontFamily}
            favorites={fonts.favorites}
            systemFamilies={fonts.families}
            status={fonts.status}
            faces={fonts.faces}
            onChange={(fontFamily) => editing.updateTextStyle({ fontFamily })}
            onToggleFavorite={fonts.toggleFavorite}
          />
          <FontFaceSelect
            value={fontStyle.fontFamily}
            faces={fonts.faces}
            onChooseFace={(fontFamily) => editing.updateTextStyle({ fontFamily, fontWeight: '400' })}
            onChooseWeightSetting={(fontFamily) => editing.updateTextStyle({ fontFamily })}
            fallback={
              <Select
                label="字重"
                value={fontStyle.fontWeight}
                options={FONT_WEIGHTS.map((weight) => [weight, WEIGHT_LABELS[weight]] as const)}
                onChange={(fontWeight) => editing.updateTextStyle({ fontWeight })}
              />
            }
          />
          <Select
            label="字體樣式"
            value={fontStyle.fontStyle}
            options={[
              ['normal', '正常'],
              ['italic', '斜體'],
            ]}
            onChange={(value) => editing.updateTextStyle({ fontStyle: value })}
          />
          <RangeControl label="字體大小" value={fontStyle.fontSize} min={8} max={2000} step={1} onChange={(fontSize) => editing.updateTextStyle({ fontSize })} />
          <div className="text-style-inspector-chips" role="group" aria-label="字級常用值">
            {SIZE_CHIPS.map((chip) => (
              <button
                key={chip}
                type="button"
                title={`字級 ${chip}px`}
                className={isSizeChipActive(fontStyle.fontSize, chip) ? 'active' : undefined}
                aria-pressed={isSizeChipActive(fontStyle.fontSize, chip)}
                onClick={() => editing.updateTextStyle({ fontSize: quickBarSize(chip) })}
              >
                {chip}
              </button>
            ))}
            <small>{shortcutText('⇧[ / ⇧] 微調')}</small>
          </div>
          <Select label="對齊" value={wholeStyle.align} options={ALIGNS} onChange={(align) => editing.updateWholeTextStyle({ align })} />
          <div className="text-style-inspector-screen-align" role="group" aria-label="對齊畫面">
            <span>對齊畫面</span>
            {SCREEN_ALIGN_BUTTONS.map((button) => (
              <button
                key={button.id}
                type="button"
                title={shortcutText(`${button.title}；可用 ⌘Z 復原`)}
                onClick={() => {
                  const next = screenAlignClip(clip, button.id, { canvas: canvasSize });
                  if (next !== clip) props.onUpdateClip(next);
                }}
              >
                <span aria-hidden="true">{button.icon}</span> {button.label}
              </button>
            ))}
          </div>
          <AnchorChoice style={wholeStyle} onChange={(change) => editing.updateWholeTextStyle(change)} />
          <GlyphShapeControls style={fontStyle} onChange={(change) => editing.updateTextStyle(change)} />
          <RangeControl
            label="字距"
            value={fontStyle.letterSpacing}
            min={-5}
            max={30}
            step={0.5}
            onChange={(letterSpacing) => editing.updateTextStyle({ letterSpacing })}
          />
          <RangeControl label="行距" value={fontStyle.lineHeight} min={0.8} max={2.4} step={0.05} onChange={(lineHeight) => editing.updateTextStyle({ lineHeight })} />
          <RangeControl label="文字透明度" value={fontStyle.opacity} min={0} max={1} step={0.01} onChange={(opacity) => editing.updateTextStyle({ opacity })} />
        </section>
      ) : null}

      {shown('look') ? (
        <section className="text-style-inspector-section" aria-label="外觀">
          {all ? <h3>外觀</h3> : null}
          <StyleStack
            style={stackStyle}
            storedStyle={clip.textStyle}
            advancedText={clip.advancedText}
            allowExtrusion={allowExtrusion}
            hideFrame={hideFrame}
            focusKey={props.styleTreeFocusKey}
            addOpen={shown('font') ? addOpen : undefined}
            onAddOpenChange={setAddOpen}
            addToggleRef={addToggle}
            addOpenDefault={props.styleTreeAddOpenDefault}
            onChange={editing.applyStackChange}
            onStyle={editing.updateTextStyle}
            onAdvancedText={editing.updateAdvancedText}
            canvasSize={canvasSize}
            text={text}
            mediaFillPicker={
              <MediaFillPicker
                assets={props.mediaFillAssets ?? []}
                value={wholeStyle.mediaFill}
                clipStartFrame={clip.timelineStartFrame}
                onNavigateToFrame={props.onNavigateToFrame}
                onChange={(mediaFill) => editing.updateWholeTextStyle({ mediaFill })}
              />
            }
          />
        </section>
      ) : null}

      {shown('position') ? (
        <section className="text-style-inspector-section" aria-label="位置與版面">
          {all ? <h3>位置與版面</h3> : null}
          <CaptionLayoutPanel
            style={wholeStyle}
            text={text}
            canvasSize={canvasSize}
            onChange={(change) => editing.updateWholeTextStyle(change)}
            onPreviewSplit={props.onPreviewCaptionBeatSplit}
          />
          <RangeControl label="水平位置" value={wholeStyle.xPercent} min={0} max={100} step={1} onChange={(xPercent) => editing.updateWholeTextStyle({ xPercent })} />
          <RangeControl label="垂直位置" value={wholeStyle.yPercent} min={0} max={100} step={1} onChange={(yPercent) => editing.updateWholeTextStyle({ yPercent })} />
          <RangeControl
            label="文字寬度"
            value={wholeStyle.widthPercent}
            min={20}
            max={100}
            step={1}
            onChange={(widthPercent) => editing.updateWholeTextStyle({ widthPercent })}
          />
        </section>
      ) : null}

      {shown('advanced') ? (
        <AdvancedTextEditor
          clip={clip}
          onChange={(next) => editing.updateAdvancedText(next.advancedText === undefined ? (batch ? null : undefined) : normalizeAdvancedText(next.advancedText))}
        />
      ) : null}

      {all ? <p className="text-style-inspector-note">套用整套樣式（字幕模板、字卡包、我的樣式）在「樣式庫」分頁；進場退場與關鍵影格在「文字動作」。</p> : null}
    </div>
  );
}
