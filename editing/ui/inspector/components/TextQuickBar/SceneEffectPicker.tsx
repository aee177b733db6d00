// The monitor header's "情境小動畫" button and its picker: category chips and a grid of scene cards; a
// click inserts the scene at the playhead and closes the picker.
import { useEffect, useRef, useState } from 'react';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { sceneEffectCategories, sceneEffects, type SceneCategory } from '../../model/sceneEffects.ts';

interface Rect {
  readonly top: number;
  readonly bottom: number;
  readonly left: number;
  readonly width: number;
}

/** Where the picker opens: above the button when there is room (or more room than below), else below it. */
export function scenePickerPlacement(anchor: Rect | undefined, window: { readonly width: number; readonly height: number }) {
  const width = Math.min(560, window.width - 16);
  if (!anchor) return { width, left: (window.width - width) / 2, bottom: 80 };
  const left = Math.min(window.width - 8 - width, Math.max(8, anchor.left + anchor.width / 2 - width / 2));
  const above = anchor.top - 16;
  const below = window.height - anchor.bottom - 16;
  if (above < 320 && below > above) return { width, left, top: anchor.bottom + 8, maxHeight: Math.max(160, below) };
  const bottom = window.height - anchor.top + 8;
  return { width, left, bottom, maxHeight: Math.max(160, Math.min(window.height - bottom - 16, above)) };
}

export function SceneEffectButton({ session }: { readonly session: EditorSession }) {
  const [anchor, setAnchor] = useState<Rect | undefined>(undefined);
  const [open, setOpen] = useState(false);
  const [category, setCategory] = useState<SceneCategory>('reaction');
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    dialog.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      setOpen(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open]);
  const place = scenePickerPlacement(anchor, { width: window.innerWidth, height: window.innerHeight });
  const stop = (event: { stopPropagation: () => void }) => event.stopPropagation();
  return (
    <>
      <button
        type="button"
        className={open ? 'monitor-header-action is-active' : 'monitor-header-action'}
        aria-expanded={open}
        title="情境小動畫：在播放頭插入反應貼圖與鏡頭效果（震驚、問號、愛心…）"
        onClick={(event) => {
          const rect = event.currentTarget.getBoundingClientRect();
          setAnchor({ top: rect.top, bottom: rect.bottom, left: rect.left, width: rect.width });
          setCategory('reaction');
          setOpen(!open);
        }}
      >
        ✨<span className="monitor-header-action-label">情境小動畫</span>
      </button>
      {open ? (
        <div
          ref={dialog}
          role="dialog"
          aria-label="情境小動畫"
          tabIndex={-1}
          className="scene-effect-picker"
          style={{ width: place.width, left: place.left, top: place.top, bottom: place.bottom, maxHeight: place.maxHeight }}
          onPointerDown={stop}
          onClick={stop}
        >
          <div className="scene-effect-picker-head">
            <strong>情境小動畫</strong>
            <span>點一下插入到播放頭，可在時間軸再調整</span>
            <button type="button" onClick={() => setOpen(false)}>
              關閉
            </button>
          </div>
          <div className="quick-motion-chips">
            {sceneEffectCategories.map(([id, label]) => (
              <button key={id} type="button" className="quick-motion-chip" aria-pressed={category === id} onClick={() => setCategory(id)}>
                {label}
              </button>
            ))}
          </div>
          <div className="scene-effect-grid">
            {sceneEffects
              .filter((entry) => entry.category === category)
              .map((entry) => (
                <button
                  key={entry.id}
                  type="button"
                  className="scene-effect-card"
                  title={`${entry.label}：${entry.hint}（${entry.duration} 秒）`}
                  onClick={() => {
                    setOpen(false);
                    session.ranges.handleInsertSceneEffect(entry.id);
                  }}
                >
                  <span className="scene-effect-icon" aria-hidden="true">
                    {entry.icon}
                  </span>
                  <strong>{entry.label}</strong>
                  <small>{entry.hint}</small>
                </button>
              ))}
          </div>
        </div>
      ) : null}
    </>
  );
}
