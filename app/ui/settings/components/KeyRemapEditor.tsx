// The shortcuts tab: one row per remappable action with its key, a Change button that waits for the
// next key press, and Reset; refusals (menu chords, keys taken) are shown and capturing goes on.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { assignChord, effectiveChord, resetChord, type KeyRemapStore } from '../../keys/keyRemap.ts';
import { chordOfEvent, chordSymbols, platformShortcutText, shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { REMAPPABLE_SHORTCUTS, SHORTCUT_GROUPS, type ShortcutGroup } from '../../keys/shortcutTable.ts';
import type { InterfaceLanguage } from '../settingsModel.ts';

const TEXTS = {
  en: {
    title: 'Keyboard shortcuts',
    subtitle: 'Change the keys for editing actions',
    groups: { play: 'Playback', mark: 'In / Out & markers', tool: 'Tools', edit: 'Editing', view: 'View', extra: 'Korvel Brisk Trim only' },
    change: 'Change',
    pressKey: 'Press the new key… (Esc to cancel)',
    reset: 'Reset',
    resetAll: 'Reset all to defaults',
    conflict: 'Already used by',
    commandReserved: "⌘ shortcuts belong to the menus and can't be assigned here.",
    hint: "Shortcuts that start with ⌘ are handled by the app's menus and can't be changed here.",
  },
  zh: {
    title: '快捷鍵',
    subtitle: '更改剪輯動作的按鍵',
    groups: { play: '播放', mark: '入出點與標記', tool: '工具', edit: '剪輯', view: '檢視', extra: '柯維迅裁才有' },
    change: '更改',
    pressKey: '請按新的按鍵…（Esc 取消）',
    reset: '還原',
    resetAll: '全部還原成原廠',
    conflict: '這個按鍵已經是',
    commandReserved: '⌘ 開頭的組合是選單在用，這裡不能指定。',
    hint: '⌘ 開頭的快捷鍵（存檔、復原、拷貝…）由 App 選單處理，這裡不能改。',
  },
} as const;

/** A chord as shown in the list: the symbols read out for this keyboard. */
const shown = (chord: string): string => platformShortcutText(chordSymbols(chord) ?? chord);

export function KeyRemapEditor({ store, language }: { readonly store: KeyRemapStore; readonly language: InterfaceLanguage }) {
  const t = TEXTS[language];
  const overrides = useSyncExternalStore(store.subscribe, store.get);
  const [capturing, setCapturing] = useState<string | null>(null);
  const [message, setMessage] = useState('');

  useEffect(() => {
    store.capturing = capturing !== null;
    if (capturing === null) return;
    const onKey = (event: KeyboardEvent): void => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Escape') {
        setCapturing(null);
        return;
      }
      const chord = chordOfEvent(event);
      if (chord === undefined || /^(Control|Shift|Alt|Meta)/.test(event.key)) return;
      const result = assignChord(store.get(), capturing, chord);
      if (result.ok) {
        store.save(result.overrides);
        setMessage('');
        setCapturing(null);
      } else if (result.reason === 'command') setMessage(shortcutText(t.commandReserved));
      else if (result.reason === 'conflict') setMessage(`${shown(chord)}：${t.conflict}「${language === 'en' ? result.conflict.englishLabel : result.conflict.label}」`);
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      store.capturing = false;
    };
  }, [capturing, language, store, t]);

  const changedCount = REMAPPABLE_SHORTCUTS.filter((shortcut) => shortcut.id in overrides).length;
  const byGroup = (group: ShortcutGroup) => REMAPPABLE_SHORTCUTS.filter((shortcut) => shortcut.group === group);

  return (
    <section className="settings-section key-remap">
      <h3>{t.title}</h3>
      <p className="settings-hint">{t.subtitle}</p>
      <p className="settings-note">{shortcutText(t.hint)}</p>
      {message && (
        <p className="settings-status" role="alert">
          {message}
        </p>
      )}
      {SHORTCUT_GROUPS.map((group) => (
        <div key={group} className="key-remap__group">
          <h4>{t.groups[group]}</h4>
          {byGroup(group).map((shortcut) => {
            const changed = shortcut.id in overrides;
            const isCapturing = capturing === shortcut.id;
            return (
              <div
                key={shortcut.id}
                className={['key-remap__row', changed ? 'changed' : '', isCapturing ? 'capturing' : ''].filter(Boolean).join(' ')}
                data-action={shortcut.id}
              >
                <span>{language === 'en' ? shortcut.englishLabel : shortcut.label}</span>
                <kbd className="key-cap">{isCapturing ? t.pressKey : shown(effectiveChord(overrides, shortcut))}</kbd>
                <button
                  type="button"
                  onClick={() => {
                    setMessage('');
                    setCapturing(isCapturing ? null : shortcut.id);
                  }}
                >
                  {t.change}
                </button>
                <button type="button" disabled={!changed} title={shown(shortcut.defaultChord)} onClick={() => store.save(resetChord(store.get(), shortcut.id))}>
                  {t.reset}
                </button>
              </div>
            );
          })}
        </div>
      ))}
      <button type="button" disabled={changedCount === 0} onClick={() => store.save({})}>
        {t.resetAll}
        {changedCount > 0 && `（${changedCount}）`}
      </button>
    </section>
  );
}
