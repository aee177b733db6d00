// The workspace the root page lays its ten panels out in: the visibility map and the events that keep
// the native Window menu in step, the two layout modes and their presets, and the measured grid size.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type { WorkspaceActionServices } from '../../../editing/ui/actions';
import { emitEvent, hasDesktopInternals } from '../../../pages/ground/bridge';
import { useWindowPreferences, type WindowPreferences } from '../settings/windowPreferences';
import { useDockedLayout, type DockedLayoutApi } from './docked/useDockedLayout';
import { useFloatingLayout, type FloatingLayoutApi } from './floating/useFloatingLayout';
import { isBuiltInPresetId, isPanelId, type LayoutPresetOption, type PanelId, type PanelVisibility } from './panels';
import { allPanelsVisible, readPanelVisibility, storePanelVisibility, visibilityEventPayloads, withPanelVisible } from './visibility';

export interface WorkspaceSize {
  readonly w: number;
  readonly h: number;
}

export interface WorkspaceApi {
  readonly visibility: PanelVisibility;
  readonly togglePanelVisibility: (id: PanelId) => void;
  readonly hidePanel: (id: PanelId) => void;
  readonly showPanel: (id: PanelId) => void;
  readonly showAllPanels: () => void;
  readonly showAndRaisePanel: (id: PanelId) => void;
  readonly bringVisiblePanelToFront: (id: PanelId) => void;
  readonly docked: boolean;
  // The window keeps its own title bar on this platform, so the page never draws one.
  readonly titleBarOverlay: boolean;
  readonly workspaceSize: WorkspaceSize | null;
  readonly floating: FloatingLayoutApi;
  readonly dockedLayout: DockedLayoutApi;
  readonly preferences: WindowPreferences;
  readonly setPreferences: (change: Partial<WindowPreferences>) => void;
  readonly presetOptions: readonly LayoutPresetOption[];
  readonly activePresetId: string | null;
  readonly applyPreset: (id: string) => void;
  readonly savePreset: (name: string) => boolean;
  readonly deletePreset: (id: string) => void;
  readonly resetWorkspace: () => void;
  readonly focusStyleLibrary: () => void;
  // The same, as one reference for the life of the workspace, for callers set up before it (it always
  // calls the latest `focusStyleLibrary`).
  readonly focusStyleLibraryRef: { readonly current: () => void };
  // The layout operations the editor's actions run; the same record for the life of the workspace.
  readonly actionServices: WorkspaceActionServices;
}

// Measures an element's content box, at most once per animation frame. A change of `watch` (the
// element the ref points to is a different one) gives null until the new element has been measured,
// never the old element's size.
export function useMeasuredSize(ref: RefObject<HTMLElement | null>, watch: unknown): WorkspaceSize | null {
  const [measured, setMeasured] = useState<{ readonly size: WorkspaceSize; readonly watch: unknown } | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const w = Math.round(element.clientWidth);
      const h = Math.round(element.clientHeight);
      setMeasured((old) => (old && old.watch === watch && old.size.w === w && old.size.h === h ? old : { size: { w, h }, watch }));
    };
    measure();
    const observer = new ResizeObserver(() => {
      if (!frame) frame = requestAnimationFrame(measure);
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [ref, watch]);
  return measured && measured.watch === watch ? measured.size : null;
}

// Asks before the oldest custom floating layout gives way to a new one.
function confirmDropOldest(oldestName: string): boolean {
  try {
    return window.confirm(`自訂版面最多保留 10 個。儲存後會移除最舊的「${oldestName}」，要繼續嗎？`);
  } catch {
    return false;
  }
}

export function useWorkspace(gridRef: RefObject<HTMLElement | null>): WorkspaceApi {
  const [preferences, setPreferences] = useWindowPreferences();
  const docked = preferences.layoutMode === 'docked';
  const workspaceSize = useMeasuredSize(gridRef, preferences.layoutMode);

  const [visibility, setVisibilityState] = useState<PanelVisibility>(readPanelVisibility);
  const setVisibility = useCallback((update: (old: PanelVisibility) => PanelVisibility) => {
    setVisibilityState((old) => {
      const next = update(old);
      if (next !== old) storePanelVisibility(next);
      return next;
    });
  }, []);

  // The floating layout follows the size of its own workspace only; the docked host's size would
  // rescale it on every mode switch.
  const floating = useFloatingLayout(docked ? null : workspaceSize, { visibility });
  const dockedLayout = useDockedLayout();

  const hidePanel = useCallback((id: PanelId) => setVisibility((old) => withPanelVisible(old, id, false)), [setVisibility]);
  const showPanel = useCallback((id: PanelId) => setVisibility((old) => withPanelVisible(old, id, true)), [setVisibility]);
  const showAllPanels = useCallback(() => setVisibility(allPanelsVisible), [setVisibility]);

  const showAndRaisePanel = useCallback(
    (id: PanelId) => {
      showPanel(id);
      if (docked) dockedLayout.activatePanel(id);
      else if (preferences.raiseOnShow) floating.raise(id);
    },
    [docked, dockedLayout, floating, preferences.raiseOnShow, showPanel],
  );

  const visibilityRef = useRef(visibility);
  visibilityRef.current = visibility;
  const togglePanelVisibility = useCallback((id: PanelId) => (visibilityRef.current[id] ? hidePanel(id) : showAndRaisePanel(id)), [hidePanel, showAndRaisePanel]);

  const bringVisiblePanelToFront = useCallback(
    (id: PanelId) => {
      if (visibilityRef.current[id] && !docked) floating.bringToFront(floating.groupActivePanel(id));
    },
    [docked, floating],
  );

  const applyPreset = useCallback(
    (id: string) => {
      if (docked) {
        showAllPanels();
        dockedLayout.applyPreset(id);
      } else if (floating.applyPreset(id)) {
        showAllPanels();
      }
    },
    [docked, dockedLayout, floating, showAllPanels],
  );

  const savePreset = useCallback(
    (name: string) => (docked ? dockedLayout.saveCurrentAsPreset(name) : floating.saveCustomPreset(name, confirmDropOldest)),
    [docked, dockedLayout, floating],
  );

  const deletePreset = useCallback((id: string) => (docked ? dockedLayout.deletePreset(id) : floating.deleteCustomPreset(id)), [docked, dockedLayout, floating]);

  const resetWorkspace = useCallback(() => {
    if (docked) dockedLayout.resetToActivePreset();
    else floating.reset();
    showAllPanels();
  }, [docked, dockedLayout, floating, showAllPanels]);

  const focusStyleLibrary = useCallback(() => showAndRaisePanel('text-style-panel'), [showAndRaisePanel]);
  const focusStyleLibraryLatest = useRef(focusStyleLibrary);
  focusStyleLibraryLatest.current = focusStyleLibrary;
  const [focusStyleLibraryRef] = useState(() => ({ current: () => focusStyleLibraryLatest.current() }));

  // The native Window menu's check marks follow the ten visibility events, sent at start and after
  // every change.
  useEffect(() => {
    if (!hasDesktopInternals()) return;
    for (const payload of visibilityEventPayloads(visibility)) void emitEvent('panel-visibility-changed', payload);
  }, [visibility]);

  useEffect(() => {
    if (!hasDesktopInternals() || !floating.activePresetId) return;
    void emitEvent('workspace-layout-changed', floating.activePresetId);
  }, [floating.activePresetId]);

  // The Window menu's layout operations, run through the editor's actions; they read the latest
  // state through a reference, so the record stays the same for the life of the workspace.
  const latest = useRef({ docked, floating, dockedLayout, applyPreset, preferences, setPreferences, togglePanelVisibility, showAndRaisePanel });
  latest.current = { docked, floating, dockedLayout, applyPreset, preferences, setPreferences, togglePanelVisibility, showAndRaisePanel };
  const [actionServices] = useState<WorkspaceActionServices>(() => ({
    applyPreset(id) {
      if (isBuiltInPresetId(id)) latest.current.applyPreset(id);
    },
    saveBuiltinPreset(id) {
      if (!isBuiltInPresetId(id)) return;
      const now = latest.current;
      if (now.docked) now.dockedLayout.saveBuiltinPreset(id);
      else now.floating.saveBuiltinVariant(id);
    },
    toggleLayoutMode() {
      const now = latest.current;
      now.setPreferences({ layoutMode: now.preferences.layoutMode === 'docked' ? 'floating' : 'docked' });
    },
    togglePanel(id) {
      if (isPanelId(id)) latest.current.togglePanelVisibility(id);
    },
    showPanel(id) {
      if (isPanelId(id)) latest.current.showAndRaisePanel(id);
    },
  }));

  const presetOptions = docked ? dockedLayout.options : floating.presetOptions;
  const activePresetId = docked ? dockedLayout.activePresetId : floating.activePresetId;

  return useMemo(
    () => ({
      visibility,
      togglePanelVisibility,
      hidePanel,
      showPanel,
      showAllPanels,
      showAndRaisePanel,
      bringVisiblePanelToFront,
      docked,
      titleBarOverlay: false,
      workspaceSize,
      floating,
      dockedLayout,
      preferences,
      setPreferences,
      presetOptions,
      activePresetId,
      applyPreset,
      savePreset,
      deletePreset,
      resetWorkspace,
      focusStyleLibrary,
      focusStyleLibraryRef,
      actionServices,
    }),
    [
      visibility,
      togglePanelVisibility,
      hidePanel,
      showPanel,
      showAllPanels,
      showAndRaisePanel,
      bringVisiblePanelToFront,
      docked,
      workspaceSize,
      floating,
      dockedLayout,
      preferences,
      setPreferences,
      presetOptions,
      activePresetId,
      applyPreset,
      savePreset,
      deletePreset,
      resetWorkspace,
      focusStyleLibrary,
      focusStyleLibraryRef,
      actionServices,
    ],
  );
}
