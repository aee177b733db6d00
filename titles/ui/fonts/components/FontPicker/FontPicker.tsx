// The font picker of the title editors: a button showing the current font, and a pop-over with the
// favourites and all fonts (built-in list, installed families, the clip's own value), a search
// field, a heart per entry and each name drawn in its own font.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { closeOnOutsidePress } from '../../../controls/hooks/closeOnOutsidePress.ts';
import { useFontNamesInEnglish } from '../../fontNamesInEnglish.ts';
import type { SystemFontStatus } from '../../hooks/useSystemFonts.ts';
import {
  buildFontOptions,
  faceNamedBy,
  favoriteFontOptions,
  firstFontFamily,
  fontOptionDisplayName,
  fontOptionMatches,
  localizedFamilyNames,
  namedFaceLabel,
  type FontOption,
  type SystemFontFace,
} from '../../model/fontOptions.ts';
import './FontPicker.css';

export interface FontPickerProps {
  readonly value: string;
  readonly favorites: readonly string[];
  readonly systemFamilies: readonly string[];
  readonly status: SystemFontStatus;
  readonly faces?: readonly SystemFontFace[];
  readonly onChange: (value: string) => void;
  readonly onToggleFavorite: (value: string) => void;
  readonly defaultOpen?: boolean;
}

type FontTab = 'favorites' | 'all';

const BADGES: Record<FontOption['source'], string> = { builtin: '常用', project: '目前專案', system: '系統' };

/** The status line under the picker for the state of the installed-family list. */
export function fontStatusLine(status: SystemFontStatus, familyCount: number): string {
  if (status === 'loading' || status === 'idle') return '正在讀取系統字型…';
  if (status === 'ready') return `已讀取 ${familyCount} 個系統字型`;
  return '目前使用內建字型清單';
}

const sameValue = (a: string, b: string): boolean => a.trim().toLowerCase() === b.trim().toLowerCase();

export function FontPicker({ value, favorites, systemFamilies, status, faces = [], onChange, onToggleFavorite, defaultOpen = false }: FontPickerProps) {
  const english = useFontNamesInEnglish();
  const [open, setOpen] = useState(defaultOpen);
  const [tab, setTab] = useState<FontTab>('favorites');
  const [query, setQuery] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const popoverId = useId();

  const localized = useMemo(() => localizedFamilyNames(faces), [faces]);
  const namedFace = useMemo(() => faceNamedBy(value, faces), [value, faces]);
  // A value naming one face stands for that face's family in the list.
  const listedValue = namedFace?.family ?? value;
  const options = useMemo(() => buildFontOptions(listedValue, systemFamilies), [listedValue, systemFamilies]);
  const favoriteOptions = useMemo(() => favoriteFontOptions(options, favorites), [options, favorites]);
  const selected = options.find((option) => sameValue(option.value, listedValue));
  const shown = (tab === 'favorites' ? favoriteOptions : options).filter((option) => fontOptionMatches(option, query, localized));
  const buttonText = namedFace ? namedFaceLabel(namedFace, english) : selected ? fontOptionDisplayName(selected, localized, english) : value;

  useEffect(() => {
    if (!open) return undefined;
    const stop = closeOnOutsidePress([root.current], () => setOpen(false));
    const onBlur = (): void => setOpen(false);
    window.addEventListener('blur', onBlur);
    const frame = requestAnimationFrame(() => list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' }));
    return () => {
      stop();
      window.removeEventListener('blur', onBlur);
      cancelAnimationFrame(frame);
    };
  }, [open]);

  const choose = (option: FontOption): void => {
    onChange(option.value);
    setOpen(false);
  };

  return (
    <div className="font-picker" ref={root}>
      <span className="font-picker__label">字型</span>
      <button
        type="button"
        className="font-picker__button"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? popoverId : undefined}
        style={{ fontFamily: value }}
        title={firstFontFamily(value)}
        onClick={() => setOpen((was) => !was)}
      >
        {buttonText}
      </button>
      <p className="font-picker__status" data-status={status}>
        {fontStatusLine(status, systemFamilies.length)}
      </p>
      {open && (
        <div className="font-picker__popover" id={popoverId} role="dialog" aria-label="選擇字型">
          <div className="font-picker__tabs" role="tablist">
            <button
              type="button"
              role="tab"
              aria-selected={tab === 'favorites'}
              className={tab === 'favorites' ? 'active' : undefined}
              onClick={() => setTab('favorites')}
            >
              我的最愛字型 {favoriteOptions.length}
            </button>
            <button type="button" role="tab" aria-selected={tab === 'all'} className={tab === 'all' ? 'active' : undefined} onClick={() => setTab('all')}>
              所有字型 {options.length}
            </button>
          </div>
          <input
            className="font-picker__search"
            type="search"
            placeholder="搜尋字型"
            aria-label="搜尋字型"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {shown.length === 0 ? (
            <p className="font-picker__empty">{tab === 'favorites' && !query.trim() ? '還沒有最愛字型。到「所有字型」點愛心加入。' : '找不到符合的字型。'}</p>
          ) : (
            <ul className="font-picker__list" role="listbox" ref={list}>
              {shown.map((option) => {
                const isSelected = option === selected;
                const isFavorite = favorites.some((entry) => sameValue(entry, option.value));
                const name = fontOptionDisplayName(option, localized, english);
                return (
                  <li key={option.value} role="option" aria-selected={isSelected} className={isSelected ? 'font-picker__option selected' : 'font-picker__option'}>
                    <button
                      type="button"
                      className="font-picker__choose"
                      style={{ fontFamily: option.value }}
                      title={firstFontFamily(option.value)}
                      onClick={() => choose(option)}
                    >
                      {name}
                    </button>
                    <span className={`font-picker__badge font-picker__badge--${option.source}`}>{BADGES[option.source]}</span>
                    <button
                      type="button"
                      className={isFavorite ? 'font-picker__favorite is-on' : 'font-picker__favorite'}
                      aria-pressed={isFavorite}
                      title={isFavorite ? '從我的最愛移除' : '加入我的最愛'}
                      aria-label={isFavorite ? `從最愛移除 ${option.label}` : `將 ${option.label} 加到最愛`}
                      onClick={() => onToggleFavorite(option.value)}
                    >
                      {isFavorite ? '♥' : '♡'}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
