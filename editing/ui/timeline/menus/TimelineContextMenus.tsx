// The timeline's three right-click menus: the clip menu on a block, the gap menu on an empty stretch
// of a track, the track menu on the rest of a lane or a header. Each item runs its action through
// the registry and closes the menu; a failed reveal keeps the clip menu open with the failure.
import { useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { EditorSession } from '../../editor/editorSession.ts';
import type { TimelineContextRequest } from '../panel/types.ts';
import { useDismiss } from '../panel/popups.tsx';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';
import { useActionDispatcher } from '../../actions/dispatcher.tsx';
import { QUICK_RAMPS } from '../ops/speedRamp.ts';
import { effectClipboard, pasteGroups, setPasteGroups } from '../../../../preview/ui/plugins/pasteEffectActions.ts';
import {
  clampMenuPosition,
  clipMenuGroups,
  COLOR_LABELS,
  gapMenuHeader,
  isActiveSpeed,
  measuredMenuReserve,
  MENU_RESERVE,
  SPEED_PRESETS,
  type ClipMenuEntry,
  type MenuLinkAction,
} from './model/clipMenu.ts';

/** An open menu: what was right-clicked and, for a clip, the link action taken when it opened. */
export type OpenTimelineMenu = TimelineContextRequest & { readonly linkAction?: MenuLinkAction };

export interface TimelineContextMenusProps {
  readonly session: EditorSession;
  readonly menu: OpenTimelineMenu;
  readonly onClose: () => void;
}

const OFFERS = {
  detachAudio: true,
  openInSource: true,
  freezeFrame: true,
  applyTextStyle: true,
  reveal: true,
  screenshot: true,
  beatDetection: true,
  videoEnhance: true,
  speedRamp: true,
  nest: true,
  personMatte: true,
  syncByAudio: true,
  multicam: true,
  openSequence: true,
  reverse: true,
  clipEffects: true,
} as const;

export function TimelineContextMenus({ session, menu, onClose }: TimelineContextMenusProps) {
  const { dispatch } = useActionDispatcher();
  const ref = useRef<HTMLDivElement>(null);
  const [revealError, setRevealError] = useState('');
  // A paste group toggled in the menu redraws it with the new choice; the menu stays open.
  const [, setGroupsChanged] = useState(0);
  const mode = useTimeDisplayMode();
  useDismiss(ref, true, onClose);
  const project = session.state.document;
  const fps = project.fps > 0 ? project.fps : 30;
  const run = (id: string, args: Record<string, unknown> = {}) => {
    dispatch(id, args);
    onClose();
  };
  // The menu keeps inside the window by its own drawn size (a clip's rows differ by kind); the fixed
  // reserve only places the first layout, which is measured and moved before it is painted.
  const [drawn, setDrawn] = useState<{ readonly width: number; readonly height: number } | null>(null);
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const next = measuredMenuReserve(node.getBoundingClientRect());
    if (drawn?.width !== next.width || drawn.height !== next.height) setDrawn(next);
  });
  const reserve = drawn ?? MENU_RESERVE[menu.kind];
  const position = clampMenuPosition(menu.x, menu.y, reserve, { width: window.innerWidth, height: window.innerHeight });
  const frameProps = {
    ref,
    role: 'menu',
    style: { position: 'fixed' as const, left: position.x, top: position.y },
    onContextMenu: (event: React.MouseEvent) => event.preventDefault(),
  };

  if (menu.kind === 'gap') {
    return createPortal(
      <div {...frameProps} className="timeline-context-menu is-gap" aria-label="空白選單">
        <div className="timeline-context-header">{gapMenuHeader(menu.gap, (frame) => formatTimelineTime(frame, fps, mode))}</div>
        <MenuButton title="漣漪刪除空白" hint="Shift+Delete" onClick={() => run('ripple_delete_gap', { ...menu.gap })} />
      </div>,
      document.body,
    );
  }
  if (menu.kind === 'track') {
    const name = menu.trackId.toUpperCase();
    return createPortal(
      <div {...frameProps} className="timeline-context-menu is-track" aria-label={`${name} 軌道選單`}>
        <div className="timeline-context-header">{name} 軌道</div>
        <MenuButton badge="V" title="新增影片軌道" onClick={() => run('add_video_track')} />
        <MenuButton badge="A" title="新增音訊軌道" onClick={() => run('add_audio_track')} />
      </div>,
      document.body,
    );
  }

  const clip = project.clips.find((entry) => entry.id === menu.clip.id) ?? menu.clip;
  const selected = session.state.selectedClipIds;
  const targets = selected.includes(clip.id) ? selected : [clip.id];
  const linkAction = menu.linkAction ?? { type: 'link' as const, clipIds: [clip.id], enabled: false };
  const groups = clipMenuGroups({
    project,
    clip,
    pointerFrame: menu.frame,
    playheadFrame: session.state.playheadFrame,
    linkAction,
    offers: OFFERS,
    targets,
    effectClipboard: effectClipboard(),
    pasteGroups: pasteGroups(),
  });
  const entry = (item: ClipMenuEntry) => {
    switch (item.kind) {
      case 'item': {
        const args = item.actionId === 'detach_clip_audio' ? { clipIds: targets } : item.actionId === 'unlink_clips' ? { clipIds: linkAction.clipIds } : item.args;
        return (
          <MenuButton
            key={item.key}
            title={item.title}
            hint={item.hint ? shortcutText(item.hint) : undefined}
            disabled={item.disabled}
            onClick={() => run(item.actionId, args)}
          />
        );
      }
      case 'pasteGroups':
        return (
          <div key="paste-groups" className="timeline-context-paste-groups">
            <div className="timeline-context-row" role="group" aria-label="要貼哪些效果">
              <span className="timeline-context-row-title">貼哪些</span>
              {item.groups.map((group) => (
                <button
                  key={group.id}
                  type="button"
                  role="menuitemcheckbox"
                  aria-checked={group.on}
                  className={`timeline-context-chip${group.on ? ' is-active' : ''}`}
                  title={group.hint}
                  onClick={() => {
                    const chosen = pasteGroups();
                    setPasteGroups(group.on ? chosen.filter((id) => id !== group.id) : [...chosen, group.id]);
                    setGroupsChanged((count) => count + 1);
                  }}
                >
                  {group.on ? `✓ ${group.label}` : group.label}
                </button>
              ))}
            </div>
            <div className="timeline-context-note">來源：{item.source}</div>
          </div>
        );
      case 'speed':
        return (
          <div key="speed" className="timeline-context-row" role="group" aria-label="速度">
            <span className="timeline-context-row-title">速度</span>
            {SPEED_PRESETS.map((value) => (
              <button
                key={value}
                type="button"
                role="menuitemradio"
                aria-checked={isActiveSpeed(item.active, value)}
                className={isActiveSpeed(item.active, value) ? 'is-active' : undefined}
                onClick={() => run('clip_menu_speed', { clipId: item.clipId, speed: value })}
              >
                {value}x
              </button>
            ))}
          </div>
        );
      case 'ramp':
        return (
          <div key="ramp" className="timeline-context-row" role="group" aria-label="速度漸變">
            <span className="timeline-context-row-title">速度漸變</span>
            {QUICK_RAMPS.map((ramp) => (
              <button key={ramp.id} type="button" role="menuitem" title={ramp.hint} onClick={() => run('clip_menu_speed_ramp', { clipId: item.clipId, rampId: ramp.id })}>
                {ramp.label}
              </button>
            ))}
            <button type="button" role="menuitem" title="自己畫速度曲線：拖點決定哪裡快、哪裡慢" onClick={() => run('clip_menu_speed_curve', { clipId: item.clipId })}>
              自己畫曲線…
            </button>
          </div>
        );
      case 'colors':
        return (
          <div key="colors" className="timeline-context-row" role="group" aria-label="顏色標籤">
            <span className="timeline-context-row-title">顏色</span>
            {COLOR_LABELS.map(({ value, name }) => (
              <button
                key={value}
                type="button"
                role="menuitemradio"
                aria-checked={item.active === value}
                aria-label={name}
                title={name}
                className={`timeline-color-dot is-${value}${item.active === value ? ' is-active' : ''}`}
                onClick={() => run('clip_menu_color', { clipId: item.clipId, color: value })}
              />
            ))}
            <button
              type="button"
              role="menuitem"
              className="timeline-color-clear"
              aria-label="不標顏色"
              title="不標顏色"
              onClick={() => run('clip_menu_color', { clipId: item.clipId })}
            >
              ×
            </button>
          </div>
        );
      case 'reveal':
        return (
          <MenuButton
            key="reveal"
            title="在檔案管理員顯示"
            onClick={() =>
              dispatch('reveal_clip_media', {
                path: item.path,
                onResult: (result: { readonly ok: boolean; readonly message?: string }) => (result.ok ? onClose() : setRevealError(result.message || '無法顯示檔案。')),
              })
            }
          />
        );
    }
  };
  return createPortal(
    <div {...frameProps} className="timeline-context-menu is-clip" aria-label={`${clip.label} 片段選單`}>
      <div className="timeline-context-header">{clip.label}</div>
      {groups.map((group, index) => (
        <div key={index} className="timeline-context-group">
          {group.map(entry)}
        </div>
      ))}
      {revealError !== '' && (
        <p className="timeline-context-error" role="alert">
          {revealError}
        </p>
      )}
    </div>,
    document.body,
  );
}

function MenuButton({
  title,
  hint,
  badge,
  disabled,
  onClick,
}: {
  readonly title: string;
  readonly hint?: string;
  readonly badge?: string;
  readonly disabled?: boolean;
  readonly onClick: () => void;
}) {
  return (
    <button type="button" role="menuitem" className="timeline-context-item" disabled={disabled} onClick={onClick}>
      {badge && <span className="timeline-context-badge">{badge}</span>}
      <span className="timeline-context-title">{title}</span>
      {hint && <span className="timeline-context-hint">{hint}</span>}
    </button>
  );
}
