// The section stack of a picture clip: the sections it uses, pins and ones added for this clip are
// shown; the rest wait in the "＋ 加入功能" menu, grouped by category, with a search and a pin per row.
import { useEffect, useState, type ReactNode } from 'react';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { pageStorage } from '../../../../../project/ui/state/useTimeDisplay.ts';
import { pinKindOf, readPinnedSections, writePinnedSections } from '../../model/clipInspector.ts';
import { menuGroups, stackSections, type StackOffers, type StackSectionId } from '../../model/sectionStack.ts';

export interface InspectorSectionStackProps {
  readonly clip: Clip;
  readonly asset: Asset | undefined;
  /** The content of each section the stack can show. */
  readonly sections: { readonly [K in StackSectionId]: ReactNode };
  /** The hosted sections offered for this clip (framing, animation, plug-ins). */
  readonly offers?: StackOffers;
}

export function InspectorSectionStack({ clip, asset, sections, offers = {} }: InspectorSectionStackProps) {
  const kind = pinKindOf(asset);
  const [pins, setPins] = useState(() => ({ kind, ids: readPinnedSections(pageStorage(), kind) }));
  const [revealed, setRevealed] = useState<{ readonly clipId: string; readonly ids: ReadonlySet<string> }>({ clipId: clip.id, ids: new Set() });
  const [menu, setMenu] = useState<{ readonly clipId: string; readonly open: boolean; readonly query: string }>({ clipId: clip.id, open: false, query: '' });

  const pinned = pins.kind === kind ? pins.ids : readPinnedSections(pageStorage(), kind);
  useEffect(() => {
    if (pins.kind !== kind) setPins({ kind, ids: readPinnedSections(pageStorage(), kind) });
  }, [kind, pins.kind]);

  const entries = stackSections(clip, asset, offers);
  const revealedIds = revealed.clipId === clip.id ? revealed.ids : new Set<string>();
  const activeIds = entries.filter((entry) => entry.active).map((entry) => entry.id);
  // A section that was in use while this clip stayed primary stays in sight until the selection moves.
  useEffect(() => {
    setRevealed((current) => {
      const base = current.clipId === clip.id ? current.ids : new Set<string>();
      if (current.clipId === clip.id && activeIds.every((id) => base.has(id))) return current;
      return { clipId: clip.id, ids: new Set([...base, ...activeIds]) };
    });
  }, [clip.id, activeIds.join(' ')]);

  const shown = (id: string, alwaysShown: boolean, active: boolean) => alwaysShown || active || pinned.includes(id) || revealedIds.has(id);
  const open = menu.clipId === clip.id && menu.open;
  const query = menu.clipId === clip.id ? menu.query : '';
  const hidden = entries.filter((entry) => !shown(entry.id, entry.alwaysShown, entry.active));
  const groups = menuGroups(entries, query);

  function togglePin(id: string): void {
    const next = pinned.includes(id) ? pinned.filter((entry) => entry !== id) : [...pinned, id];
    writePinnedSections(pageStorage(), kind, next);
    setPins({ kind, ids: next });
  }

  return (
    <div className="inspector-stack">
      {entries
        .filter((entry) => shown(entry.id, entry.alwaysShown, entry.active))
        .map((entry) => (
          <div key={entry.id} data-section-id={entry.id}>
            {sections[entry.id]}
          </div>
        ))}
      <div className="inspector-add-row">
        <button type="button" aria-expanded={open} onClick={() => setMenu({ clipId: clip.id, open: !open, query: '' })}>
          {open ? '收起' : '＋ 加入功能'}
        </button>
        {!open && hidden.length > 0 ? <span className="inspector-note">還有 {hidden.length} 項</span> : null}
      </div>
      {open ? (
        <div className="inspector-add-menu">
          <input
            type="search"
            aria-label="搜尋功能"
            placeholder="搜尋功能（例如：追蹤、遮罩、聲音）"
            value={query}
            onChange={(event) => setMenu({ clipId: clip.id, open: true, query: event.currentTarget.value })}
          />
          {groups.length === 0 ? <p className="inspector-note">找不到符合的功能。</p> : null}
          {groups.map((group) => (
            <section key={group.category} className="inspector-add-group">
              <h4>{group.label}</h4>
              {group.sections.map((entry) => {
                const isShown = shown(entry.id, entry.alwaysShown, entry.active);
                const isPinned = pinned.includes(entry.id);
                return (
                  <div key={entry.id} className="inspector-add-item">
                    <button
                      type="button"
                      disabled={isShown}
                      title={isShown ? '已經在上面了' : `加入「${entry.title}」`}
                      onClick={() => {
                        setRevealed({ clipId: clip.id, ids: new Set([...revealedIds, entry.id]) });
                        setMenu({ clipId: clip.id, open: false, query: '' });
                      }}
                    >
                      <strong>{entry.title}</strong>
                      <small>{entry.description}</small>
                    </button>
                    <span className="inspector-note">{entry.active ? '使用中' : isShown ? '顯示中' : ''}</span>
                    <button
                      type="button"
                      aria-pressed={isPinned}
                      title={isPinned ? '取消釘選（沒在用時就收起來）' : '釘選：這種片段永遠顯示這一項'}
                      onClick={() => togglePin(entry.id)}
                    >
                      {isPinned ? '已釘選' : '釘選'}
                    </button>
                  </div>
                );
              })}
            </section>
          ))}
        </div>
      ) : null}
    </div>
  );
}
