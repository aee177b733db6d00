// The settings popover of one transition: the picker, its length, position, the plug-in's parameters,
// speed and sound, frozen frame warnings with their fixes, removal and the track-wide apply. Every
// change goes to the clip at once; the host makes the whole visit one undo step on 確定 (Enter) and
// undoes it on 取消 (Esc).
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { ClipTransition, TransitionEasing } from '../../../../project/ui/model/clipParts.ts';
import { omitKeys } from '../../../../project/ui/model/records.ts';
import type { TransitionPlacement, TransitionProject } from '../../../../project/ui/model/transitionPairing.ts';
import type { TransitionEntry } from '../../../../preview/ui/plugins/transitionCatalogue.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { copyTransition, pasteTransition } from './transitionClipboard.ts';
import { fitTransition, longestFreezeFreeLength } from './transitionCuts.ts';
import { PICKER_KEYS, readIdList, rememberRecentTransition, writeStored } from './transitionPicker.ts';
import { TransitionPicker } from './TransitionPicker.tsx';
import { paramValue, TransitionParamControl } from './TransitionParamControl.tsx';

export const LENGTH_PRESETS: readonly (readonly [string, number])[] = [
  ['短', 0.25],
  ['中', 0.5],
  ['長', 1],
];
const EASINGS: readonly (readonly [TransitionEasing, string])[] = [
  ['linear', '等速'],
  ['ease_in', '慢進'],
  ['ease_out', '慢出'],
  ['ease_in_out', '慢進慢出'],
];
const ADVANCED_KEY = 'korvel.transitionMenu.advancedOpen';

/** Seconds as a length in frames at this rate, within 1..240. */
export const secondsToFrames = (seconds: number, fps: number): number => Math.min(240, Math.max(1, Math.round(seconds * fps)));

const HEADINGS: { readonly [kind: string]: string } = {
  split: '影片 ↔ 字卡：兩邊各自用同一個轉場進出',
  in: '入場轉場：從透明進來（看得到下面的軌道）',
  out: '出場轉場：變成透明離開（看得到下面的軌道）',
};

export type MenuCloseMode = 'commit' | 'cancel';

export interface TransitionMenuProps {
  readonly anchor: DOMRect;
  readonly placement: TransitionPlacement;
  readonly transition: ClipTransition;
  /** The small document of the track, for the freeze fixes. */
  readonly project: TransitionProject;
  readonly entries: readonly TransitionEntry[];
  readonly fps: number;
  readonly onClose: (mode: MenuCloseMode) => void;
  readonly onChange: (transition: ClipTransition | undefined) => void;
  readonly onApplyToTrack?: (transition: ClipTransition) => void;
  readonly onReload?: () => void;
}

const inField = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));

export function TransitionMenu({ anchor, placement, transition, project, entries, fps, onClose, onChange, onApplyToTrack, onReload }: TransitionMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState({ left: anchor.left, top: anchor.bottom + 6 });
  const [recent, setRecent] = useState(() => readIdList(PICKER_KEYS.recent));
  const [advanced, setAdvanced] = useState(() => {
    try {
      return globalThis.localStorage?.getItem(ADVANCED_KEY) === '1';
    } catch {
      return false;
    }
  });
  const [secondsText, setSecondsText] = useState<string | null>(null);
  const latest = useRef({ transition, onChange, onClose, fps, edge: placement.type === 'in' || placement.type === 'out' });
  latest.current = { transition, onChange, onClose, fps, edge: placement.type === 'in' || placement.type === 'out' };
  const openedAt = useRef(performance.now());

  // Under the anchor, centred and kept inside the window; above it when it would reach the bottom.
  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    if (!box) return;
    const left = Math.min(Math.max(8, anchor.left + anchor.width / 2 - box.width / 2), Math.max(8, window.innerWidth - box.width - 8));
    let top = anchor.bottom + 6;
    if (top + box.height > window.innerHeight - 8) top = Math.max(8, anchor.top - 6 - box.height);
    setPosition({ left, top });
  }, [anchor]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { transition: current, onChange: change, onClose: close, fps: rate, edge } = latest.current;
      const field = inField(event.target);
      const command = event.ctrlKey || event.metaKey;
      let handled = true;
      if (event.key === 'Escape') close('cancel');
      else if (event.key === 'Enter' && !field) close('commit');
      else if ((event.key === 'Delete' || event.key === 'Backspace') && !command && !field) {
        change(undefined);
        close('commit');
      } else if (command && event.key.toLowerCase() === 'c' && !field) copyTransition(current, rate);
      else if (command && event.key.toLowerCase() === 'v' && !field) {
        const pasted = pasteTransition(rate);
        if (pasted) change(edge ? (omitKeys(pasted, ['alignment', 'beforeFrames']) as ClipTransition) : pasted);
      } else handled = false;
      if (handled) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const onPress = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (ref.current?.contains(target)) return;
      if (performance.now() - openedAt.current < 150) return;
      if (target === document.body || target === document.documentElement || target?.closest?.('.timeline-transition-bar')) return;
      latest.current.onClose('cancel');
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
    };
  }, []);

  const change = (patch: Partial<ClipTransition>, drop: readonly string[] = []) => onChange(omitKeys({ ...transition, ...patch }, drop) as ClipTransition);
  const setFrames = (frames: number) => change({ durationFrames: frames });
  const entry = entries.find((candidate) => candidate.id === transition.type);
  const cut = placement.type === 'pair' || placement.type === 'split';
  const window_ = placement.window;
  const seconds = (transition.durationFrames / fps).toFixed(2);
  const fitted = cut ? fitTransition(project, placement.previous, { ...placement.incoming, transition }, transition) : transition;
  const fixChanged = JSON.stringify(fitted) !== JSON.stringify(transition);
  const lengthFixed = fitted.durationFrames !== transition.durationFrames;
  // The plug-in's parameters: directions right under the length, the rest in the advanced section.
  const params = entry?.params ?? [];
  const control = (param: (typeof params)[number]) => (
    <TransitionParamControl
      key={param.key}
      param={param}
      value={paramValue(param, transition.params)}
      onChange={(value) => change({ params: { ...transition.params, [param.key]: value } })}
    />
  );

  return (
    <div
      ref={ref}
      className="transition-menu"
      role="dialog"
      aria-label="轉場設定"
      style={{ left: position.left, top: position.top }}
      onMouseDown={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {HEADINGS[placement.type] && <p className="transition-menu-heading">{HEADINGS[placement.type]}</p>}
      <TransitionPicker
        entries={entries}
        recentIds={recent}
        currentId={transition.type}
        onReload={onReload}
        onChoose={(chosen) => {
          const easing = EASINGS.find(([name]) => name === chosen.easing)?.[0];
          onChange(omitKeys({ ...transition, type: chosen.id, params: {}, ...(easing ? { easing } : {}) }, easing ? [] : ['easing']) as ClipTransition);
          setRecent(rememberRecentTransition(chosen.id));
        }}
      />
      <div className="transition-menu-row">
        <span className="transition-menu-label">長度</span>
        {LENGTH_PRESETS.map(([name, presetSeconds]) => (
          <button
            key={name}
            type="button"
            title={`${presetSeconds} 秒`}
            className={Math.abs(transition.durationFrames - presetSeconds * fps) <= 0.5 ? 'is-active' : ''}
            onClick={() => setFrames(secondsToFrames(presetSeconds, fps))}
          >
            {name}
          </button>
        ))}
        <input
          type="number"
          aria-label="轉場長度（秒）"
          min={0.03}
          max={4}
          step={0.05}
          value={secondsText ?? seconds}
          onChange={(event) => {
            setSecondsText(event.target.value);
            const typed = Number(event.target.value);
            if (event.target.value.trim() !== '' && Number.isFinite(typed) && typed > 0) setFrames(secondsToFrames(typed, fps));
          }}
          onBlur={() => setSecondsText(null)}
        />
        <span>秒</span>
      </div>
      <p className="transition-menu-hint">也可以直接在時間軸上拖轉場的左右邊改長度{cut ? shortcutText('（兩邊一起長，按住 ⌥ 只改一邊）、按住色塊左右拖改位置') : ''}</p>
      {params.filter((param) => param.type === 'direction').map(control)}
      {cut && (
        <div className="transition-menu-row">
          <span className="transition-menu-label">位置</span>
          <button
            type="button"
            disabled={placement.settings.alignment === 'center'}
            title={`現在：剪接點前 ${window_.beforeFrames} 格、後 ${window_.afterFrames} 格`}
            onClick={() => change({ alignment: 'center' }, ['beforeFrames'])}
          >
            {placement.settings.alignment === 'center' ? '已置中' : '重新置中'}
          </button>
        </div>
      )}
      <button
        type="button"
        className="transition-menu-disclosure"
        onClick={() => {
          writeStored(ADVANCED_KEY, advanced ? '0' : '1');
          setAdvanced(!advanced);
        }}
      >
        {advanced ? '收起進階 ▴' : '進階（速度、效果細節、聲音）▾'}
      </button>
      {advanced && (
        <div className="transition-menu-advanced">
          <div className="transition-menu-row">
            <span className="transition-menu-label">速度</span>
            {EASINGS.map(([easing, name]) => (
              <button key={easing} type="button" className={placement.settings.easing === easing ? 'is-active' : ''} onClick={() => change({ easing })}>
                {name}
              </button>
            ))}
          </div>
          {params.filter((param) => param.type !== 'direction').map(control)}
          <label className="transition-menu-row">
            <input
              type="checkbox"
              checked={placement.settings.audioCrossfade}
              onChange={(event) => (event.target.checked ? change({}, ['audioCrossfade']) : change({ audioCrossfade: false }))}
            />
            聲音跟著交叉淡化
          </label>
        </div>
      )}
      {cut && window_.freezeFrames > 0 && (
        <div className="transition-menu-warning">
          <p>素材不夠長：有 {window_.freezeFrames} 格是停格補上的。</p>
          {fixChanged && (
            <button type="button" onClick={() => onChange(fitted)}>
              {lengthFixed ? `自動修正（改成 ${(fitted.durationFrames / fps).toFixed(2)} 秒）` : '自動修正（改用自動位置）'}
            </button>
          )}
          <button type="button" onClick={() => setFrames(longestFreezeFreeLength(project, placement.previous, { ...placement.incoming, transition }))}>
            縮短到剛好
          </button>
        </div>
      )}
      {entry && !entry.ok && <p className="transition-menu-warning">外掛有問題：{entry.error ?? ''}</p>}
      <div className="transition-menu-row">
        {onApplyToTrack && (
          <button
            type="button"
            title="這一軌所有剪接點（影片、字卡之間）都套用同樣的轉場"
            onClick={() => {
              onApplyToTrack(transition);
              onClose('commit');
            }}
          >
            套用到整軌
          </button>
        )}
        <button
          type="button"
          className="is-danger"
          onClick={() => {
            onChange(undefined);
            onClose('commit');
          }}
        >
          移除轉場
        </button>
      </div>
      <p className="transition-menu-keys">{shortcutText('Enter 確定・Esc 取消・Delete 刪除・⌘C 複製・⌘V 貼上・右鍵有更多')}</p>
      <div className="transition-menu-actions">
        <button type="button" title="改回打開選單前的轉場（Esc）" onClick={() => onClose('cancel')}>
          取消
        </button>
        <button type="button" className="is-primary" title="這次改的算數（Enter）" onClick={() => onClose('commit')}>
          確定
        </button>
      </div>
    </div>
  );
}
