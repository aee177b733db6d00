// The plug-ins applied to the selected clip in the order they are applied, each row opening onto its
// panel, and a button per listed native effect to add it. Rows move by dragging or with the arrow
// keys; every change is one clip update, so one undo step.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { listNativeEffectPlugins } from '../../../../../pages/ground/bridge/commands/previewCommands.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type VideoEffect } from '../../../../../project/ui/model/clipVideo.ts';
import type { EffectPluginInfo } from '../../../plan/planOptions.ts';
import type { ExecPluginManifest } from '../../../renderers/model/execPluginParams.ts';
import type { ColourMatchContext } from '../../colourMatch/ColourMatchPanel.tsx';
import { appliedEffectKey, isOrderedEffect, moveAppliedEffect } from '../../model/appliedEffects.ts';
import { manifestOf, readNativeEntries, type NativePluginEntry } from '../../model/nativeEffects.ts';
import { convertStoredEffect } from '../../../../../project/ui/model/effectParams.ts';
import { AppliedEffectsList, type AppliedEffectItem } from '../AppliedEffectsList/AppliedEffectsList.tsx';
import { ExecPluginEffectPanel } from '../ExecPluginEffectPanel/ExecPluginEffectPanel.tsx';
import { NativeEffectPanel, type NativeRegionSlot } from '../NativeEffectPanel/NativeEffectPanel.tsx';
import { PersonCutoutCard, personMatteReady } from '../PersonCutoutCard/PersonCutoutCard.tsx';

export type { NativePluginEntry } from '../../model/nativeEffects.ts';

export interface NativeEffectsListProps {
  readonly clip: Clip;
  readonly locked: boolean;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly load?: () => Promise<unknown>;
  /** The scanned exec plug-ins, for the rows of exec effects. */
  readonly execPlugins?: readonly EffectPluginInfo[];
  /** The editor context of the colour match block. */
  readonly match?: ColourMatchContext;
  /** The region section of effects with a region. */
  readonly region?: NativeRegionSlot;
  /** A request for one applied effect (by focus key): its row opens, scrolls into view and takes the focus. */
  readonly focus?: AppliedEffectFocus;
}

export interface AppliedEffectFocus {
  readonly key: string;
  /** New for every request, so asking again for the same effect acts again. */
  readonly nonce: number;
}

function execManifestOf(plugins: readonly EffectPluginInfo[], pluginId: string): { info: EffectPluginInfo; manifest: ExecPluginManifest } | undefined {
  const info = plugins.find((candidate) => (candidate.manifest as { id?: unknown } | null)?.id === pluginId);
  return info ? { info, manifest: info.manifest as ExecPluginManifest } : undefined;
}

/**
 * The keys of a clip's open applied rows. A clip's rows start closed (a request opens its own row, see
 * `useFocusedRow`); an effect that newly appears on the shown clip opens.
 */
function useExpandedRows(clipId: string, keys: readonly string[]) {
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const seen = useRef({ clipId, keys: new Set(keys) });
  const joined = keys.join('\n');
  useEffect(() => {
    if (seen.current.clipId !== clipId) {
      seen.current = { clipId, keys: new Set(keys) };
      setExpanded(new Set());
      return;
    }
    const fresh = keys.filter((key) => !seen.current.keys.has(key));
    if (fresh.length === 0) return;
    for (const key of fresh) seen.current.keys.add(key);
    setExpanded((current) => new Set([...current, ...fresh]));
  }, [clipId, joined]);
  const open = (key: string) => setExpanded((current) => (current.has(key) ? current : new Set([...current, key])));
  const toggle = (key: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  return { expanded, open, toggle };
}

/** About a second of frames to wait for a hidden panel to show the requested row. */
const FOCUS_WAIT_FRAMES = 60;

/** The newest request that brought its row forward; requests count up page-wide. */
let answeredFocus = 0;

/**
 * Brings the requested row forward: once the clip has the effect (it may be added just before the
 * request), its row is opened, then scrolled into view with its title focused. Each request acts once.
 */
function useFocusedRow(focus: AppliedEffectFocus | undefined, keys: readonly string[], expanded: ReadonlySet<string>, open: (key: string) => void) {
  const list = useRef<HTMLElement>(null);
  // A list drawn again later (the panel shown anew) does not act on a request it already answered.
  const [pending, setPending] = useState<AppliedEffectFocus | null>(focus && focus.nonce > answeredFocus ? focus : null);
  // Frames waited for the panel to be shown: a panel brought forward by the same request may still be
  // hidden when the row is there, and a hidden row takes neither the scroll nor the focus.
  const [waited, setWaited] = useState(0);
  useEffect(() => {
    if (focus && focus.nonce > answeredFocus) setPending(focus);
    setWaited(0);
  }, [focus?.nonce]);
  useEffect(() => {
    if (!pending || !keys.includes(pending.key)) return;
    if (!expanded.has(pending.key)) return open(pending.key);
    const row = [...(list.current?.querySelectorAll<HTMLElement>('[data-effect-key]') ?? [])].find((candidate) => candidate.dataset.effectKey === pending.key);
    const title = row?.querySelector<HTMLButtonElement>('.applied-effect-title');
    row?.scrollIntoView({ block: 'nearest' });
    title?.focus();
    if (title && document.activeElement !== title && !title.disabled && waited < FOCUS_WAIT_FRAMES) {
      const frame = requestAnimationFrame(() => setWaited((count) => count + 1));
      return () => cancelAnimationFrame(frame);
    }
    answeredFocus = Math.max(answeredFocus, pending.nonce);
    setPending(null);
  });
  return list;
}

export function NativeEffectsList({
  clip,
  locked,
  onUpdateClip,
  load = () => listNativeEffectPlugins(false),
  execPlugins = [],
  match,
  region,
  focus,
}: NativeEffectsListProps) {
  const [entries, setEntries] = useState<readonly NativePluginEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    let live = true;
    load().then(
      (reply) => {
        if (!live) return;
        setEntries(readNativeEntries(reply));
        setLoaded(true);
      },
      () => live && setLoaded(true),
    );
    return () => {
      live = false;
    };
    // The list is read once per mount of the panel.
  }, []);
  const effects = clip.video?.effects ?? [];
  const applied = effects.filter(isOrderedEffect);
  const appliedKeys = applied.map(appliedEffectKey);
  const { expanded, open, toggle } = useExpandedRows(clip.id, appliedKeys);
  const listRef = useFocusedRow(focus, appliedKeys, expanded, open);
  const write = (next: readonly VideoEffect[]) => onUpdateClip(setClipVideoEffects(clip, next));
  const removeButton = (key: string) => (
    <button
      type="button"
      className="native-effect-remove"
      onClick={() => write(effects.filter((effect) => !(isOrderedEffect(effect) && appliedEffectKey(effect) === key)))}
    >
      移除這個效果
    </button>
  );
  const message = (text: string, key: string) => (
    <>
      <p className="exec-plugin-error">{text}</p>
      {removeButton(key)}
    </>
  );

  const items: AppliedEffectItem[] = applied.map((effect) => {
    const key = appliedEffectKey(effect);
    let name: string;
    let body: ReactNode;
    let note: string | undefined;
    if (effect.type === 'effect') {
      const entry = entries.find((candidate) => candidate.id === effect.id);
      name = entry?.name ?? key;
      body = entry ? (
        <NativeEffectPanel info={entry} clip={clip} onUpdateClip={onUpdateClip} match={match} region={region} />
      ) : (
        message(loaded ? '找不到這個效果外掛（~/Documents/柯維迅裁_效果外掛），原有參數仍保留。' : '載入外掛清單中…', key)
      );
    } else if (effect.type === 'plugin') {
      const exec = execManifestOf(execPlugins, effect.pluginId);
      name = entries.find((candidate) => candidate.id === effect.pluginId)?.name ?? (typeof exec?.manifest.name === 'string' ? exec.manifest.name : key);
      const panel = exec?.info.available ? (
        <ExecPluginEffectPanel info={exec.info} clip={clip} onUpdateClip={onUpdateClip} embedded />
      ) : (
        message(exec?.info.error ?? '找不到這個外掛，原有參數仍保留。', key)
      );
      // A native twin of the plug-in: the effect can be swapped in place for it, keeping its values.
      const twin = entries.find((candidate) => candidate.id === effect.pluginId && candidate.ok);
      body = twin ? (
        <>
          <p className="exec-plugin-hint">這個外掛有原生版，預覽可以即時更新、不用等背景算圖。</p>
          <button
            type="button"
            disabled={locked}
            onClick={() =>
              write(
                effects.map((candidate) =>
                  candidate === effect
                    ? ({ ...convertStoredEffect(manifestOf(twin), effect), ...(twin.version === undefined ? {} : { version: twin.version }) } as VideoEffect)
                    : candidate,
                ),
              )
            }
          >
            改用原生版
          </button>
          {panel}
        </>
      ) : (
        panel
      );
    } else if (effect.type === 'personCutout') {
      name = '人物去背';
      body = <PersonCutoutCard clip={clip} effect={effect} onUpdateClip={onUpdateClip} embedded />;
      if (effect.enabled && !personMatteReady(clip, effect)) note = '背景計算中…';
    } else {
      name = key;
    }
    return { id: key, focusKey: key, name, enabled: effect.enabled, body, ...(note === undefined ? {} : { note }) };
  });

  return (
    <section className="native-effects" ref={listRef}>
      <span className="effect-plugins-heading">畫面效果</span>
      {items.length > 0 && (
        <AppliedEffectsList
          items={items}
          expanded={expanded}
          locked={locked}
          onToggleExpanded={toggle}
          onSetEnabled={(key, on) => write(effects.map((effect) => (isOrderedEffect(effect) && appliedEffectKey(effect) === key ? { ...effect, enabled: on } : effect)))}
          onMove={(key, index) => write(moveAppliedEffect(effects, key, index))}
        />
      )}
      <div className="native-effects-add">
        {entries
          .filter((entry) => entry.retired !== true && !applied.some((effect) => effect.type === 'effect' && effect.id === entry.id))
          .map((entry) =>
            locked ? (
              <button key={entry.id} type="button" disabled>
                加入「{entry.name}」
              </button>
            ) : (
              <NativeEffectPanel key={entry.id} info={entry} clip={clip} onUpdateClip={onUpdateClip} />
            ),
          )}
      </div>
    </section>
  );
}
