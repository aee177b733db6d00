// The text quick bar: POP styles by family and the quick motion menu for the selected text clip. It can
// be folded to one button; the choice is remembered across launches.
import { useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { styleLibraryItemCategory, type StyleLibraryItem } from '../../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { TextStyleSwatch } from '../../../../../pages/ui/styleSwatch/TextStyleSwatch.tsx';
import { mergeAnimationPatch, quickBarExcerpt, quickBarPlacement, readQuickBarCollapsed, writeQuickBarCollapsed } from '../../model/textMotionPresets.ts';
import { QuickMotionMenu } from './QuickMotionMenu.tsx';

export const quickBarStyleTabs = [
  ['mine', '我的樣式'],
  ['title', '標題'],
  ['emphasis', '強調'],
  ['variety', '綜藝'],
  ['scene', '情境系列'],
  ['neon', '霓虹'],
  ['label', '標籤'],
  ['sub', '字幕'],
] as const;
export type QuickBarStyleTab = (typeof quickBarStyleTabs)[number][0];

const TAB_CATEGORIES: Readonly<Record<Exclude<QuickBarStyleTab, 'mine'>, string>> = {
  title: 'legacy-title',
  emphasis: 'legacy-emphasis',
  scene: 'legacy-scene',
  variety: 'legacy-variety',
  neon: 'legacy-neon',
  label: 'legacy-label',
  sub: 'legacy-subtitle',
};

/** The size of the swatch on a style chip. */
const CHIP_SWATCH = { width: 110, height: 50 } as const;

/**
 * The style library entries a family tab lists: the user's own under "mine", built-in entries under
 * the family of their category; entries of any other source (caption templates, packs) nowhere.
 */
export function itemsOfTab<T extends StyleLibraryItem>(items: readonly T[], tab: QuickBarStyleTab): readonly T[] {
  if (tab === 'mine') return items.filter((item) => item.source === 'mine');
  return items.filter((item) => item.source === 'builtin' && styleLibraryItemCategory(item) === TAB_CATEGORIES[tab]);
}

/** A chip's picture: the swatch of an entry's preset, else its thumbnail. */
function ChipPicture({ item }: { readonly item: StyleLibraryItem }) {
  if ('preset' in item) {
    const { style, advancedText, preview } = item.preset;
    return <TextStyleSwatch style={style} advancedText={advancedText} sampleText={preview.sampleText} {...CHIP_SWATCH} />;
  }
  return item.thumbnailSvg ? <img src={item.thumbnailSvg} alt="" width={CHIP_SWATCH.width} height={CHIP_SWATCH.height} /> : null;
}

export interface TextQuickBarProps {
  readonly clip: Clip;
  readonly selectedTextRange?: { readonly start: number; readonly end: number };
  /** The style library's entries; the bar lists the user's own and the built-in ones. */
  readonly styleItems: readonly StyleLibraryItem[];
  readonly onApplyStyle: (item: StyleLibraryItem) => void;
  readonly onPreviewStyle: (item: StyleLibraryItem | undefined) => void;
  readonly onUpdateClip: (clip: Clip, description: string) => void;
  readonly docked: boolean;
}

export function TextQuickBar({ clip, selectedTextRange, styleItems, onApplyStyle, onPreviewStyle, onUpdateClip, docked }: TextQuickBarProps) {
  const [collapsed, setCollapsed] = useState(readQuickBarCollapsed);
  const [tab, setTab] = useState<'style' | 'motion'>('style');
  const [family, setFamily] = useState<QuickBarStyleTab>(() => (styleItems.some((item) => item.source === 'mine') ? 'mine' : 'title'));
  const placement = quickBarPlacement(clip, docked);
  const setFolded = (value: boolean) => {
    setCollapsed(value);
    writeQuickBarCollapsed(value);
  };
  const stop = (event: { stopPropagation: () => void }) => event.stopPropagation();

  if (collapsed) {
    return (
      <div className={`text-quick-bar text-quick-bar-${placement}`} onPointerDown={stop} onClick={stop}>
        <button type="button" className="text-quick-bar-expand" onClick={() => setFolded(false)}>
          ✦ 快速樣式 / 動作
        </button>
      </div>
    );
  }
  const text = typeof clip.text === 'string' ? clip.text : '';
  const selected = selectedTextRange && tab === 'style' ? Array.from(text).slice(selectedTextRange.start, selectedTextRange.end).join('') : '';
  const items = itemsOfTab(styleItems, family);
  return (
    <div
      role="toolbar"
      aria-label="文字快速樣式工具列"
      className={`text-quick-bar text-quick-bar-${placement}`}
      onPointerDown={stop}
      onClick={stop}
      onMouseLeave={() => onPreviewStyle(undefined)}
    >
      <div className="text-quick-bar-head">
        <div role="tablist" className="quick-motion-segment">
          <button type="button" role="tab" aria-selected={tab === 'style'} onClick={() => setTab('style')}>
            POP 樣式
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={tab === 'motion'}
            onClick={() => {
              onPreviewStyle(undefined);
              setTab('motion');
            }}
          >
            動作
          </button>
        </div>
        <span className="text-quick-bar-target">
          {selected ? `套用到選取的「${selected}」` : `套用到整段「${quickBarExcerpt(clip)}」`}
          {tab === 'style' && !selected ? '（在預覽拖曳反白可只改幾個字）' : ''}
        </span>
        <button
          type="button"
          title="收合工具列"
          onClick={() => {
            onPreviewStyle(undefined);
            setFolded(true);
          }}
        >
          收合
        </button>
      </div>
      {tab === 'style' ? (
        <div className="text-quick-bar-styles">
          <div className="quick-motion-chips">
            {quickBarStyleTabs.map(([id, label]) => (
              <button key={id} type="button" className="quick-motion-chip" aria-pressed={family === id} onClick={() => setFamily(id)}>
                {label}
              </button>
            ))}
          </div>
          {items.length === 0 ? (
            <p className="panel-empty-hint">還沒有「我的樣式」。在字卡工作室上方的樣式列按「＋ 存目前樣式」就會存一個（所有專案共用）。</p>
          ) : (
            <div className="text-quick-bar-strip">
              {items.map((item) => (
                <button
                  key={item.id}
                  type="button"
                  className="text-quick-bar-item"
                  title={selected ? `${item.name}（套用到「${selected}」）` : `${item.name}（套用到整段）`}
                  onMouseEnter={() => onPreviewStyle(item)}
                  onFocus={() => onPreviewStyle(item)}
                  onBlur={() => onPreviewStyle(undefined)}
                  onClick={() => onApplyStyle(item)}
                >
                  <ChipPicture item={item} />
                  <span className="text-quick-bar-item-name">{item.name.replace(/^POP·/, '')}</span>
                </button>
              ))}
            </div>
          )}
        </div>
      ) : (
        <QuickMotionMenu clip={clip} onApply={(patch, description) => onUpdateClip(mergeAnimationPatch(clip, patch), description)} />
      )}
    </div>
  );
}
