// 套用方式: the four stored apply modes as buttons, custom with its checklist of groups and text
// replacement. Every change is written to the page's apply-scope store at once. The compact form
// (Text Studio's) leaves out the note under the buttons. Its look comes from the style sheet of the
// panel that shows it.
import { useState } from 'react';
import { shortcutText } from '../../ground/keys/keyTable.ts';
import { styleApplyGroups } from '../textCards/graphicLayers.ts';
import { customSummary, STYLE_APPLY_SCOPE_CHOICES, styleApplyScope, toggledAttributes, type StyleApplyScope, type StyleApplyScopeStore } from './styleApplyScope.ts';
import { useStyleApplyScope } from './useStyleLibraryPrefs.ts';

export interface StyleApplyScopeControlProps {
  readonly compact?: boolean;
  /** The page's store unless a host gives another. */
  readonly store?: StyleApplyScopeStore;
}

export function StyleApplyScopeControl({ compact = false, store = styleApplyScope }: StyleApplyScopeControlProps) {
  const scope = useStyleApplyScope(store);
  const [expanded, setExpanded] = useState(false);
  const write = (next: StyleApplyScope) => store.write(next);
  const choose = (mode: StyleApplyScope['mode']) => {
    if (mode === 'custom') {
      if (scope.mode === 'custom') setExpanded((open) => !open);
      else setExpanded(true);
    } else setExpanded(false);
    if (mode !== scope.mode) write({ ...scope, mode });
  };
  const active = STYLE_APPLY_SCOPE_CHOICES.find((choice) => choice.mode === scope.mode);
  const custom = scope.mode === 'custom';
  return (
    <div className={compact ? 'style-apply-scope is-compact' : 'style-apply-scope'}>
      <span className="style-apply-label">套用方式</span>
      <div className="style-library-segmented style-apply-modes" role="group" aria-label="套用方式">
        {STYLE_APPLY_SCOPE_CHOICES.map((choice) => {
          const on = choice.mode === scope.mode;
          const label = choice.mode === 'custom' && on ? `自訂 ${expanded ? '▴' : '▾'}` : choice.label;
          return (
            <button
              key={choice.mode}
              type="button"
              data-mode={choice.mode}
              className={on ? 'is-on' : undefined}
              aria-pressed={on}
              title={shortcutText(choice.title)}
              onClick={() => choose(choice.mode)}
            >
              {label}
            </button>
          );
        })}
      </div>
      {custom && !expanded ? (
        <button type="button" className="style-apply-summary" title="展開勾選" onClick={() => setExpanded(true)}>
          {customSummary(scope)}
        </button>
      ) : null}
      {custom && expanded ? (
        <div className="style-apply-checklist">
          {styleApplyGroups().map((group) => (
            <label key={group.key}>
              <input
                type="checkbox"
                checked={scope.custom.includes(group.key)}
                onChange={(event) => write({ ...scope, custom: toggledAttributes(scope.custom, group.key, event.currentTarget.checked) })}
              />
              {group.label}
            </label>
          ))}
          <label title={shortcutText('把這段字換成樣式卡上的範例字（例如「文字」→「太扯了吧！」）；可用 ⌘Z 復原')}>
            <input
              type="checkbox"
              checked={scope.customReplaceText === true}
              onChange={(event) => {
                const { customReplaceText: _old, ...rest } = scope;
                write(event.currentTarget.checked ? { ...rest, customReplaceText: true } : rest);
              }}
            />
            文字替換
          </label>
          <button type="button" onClick={() => setExpanded(false)}>
            收起
          </button>
        </div>
      ) : null}
      {!compact && active?.note ? <p className="style-apply-note">{active.note}</p> : null}
    </div>
  );
}
