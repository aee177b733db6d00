// Which effect's region the monitor's region box edits: the effect controls register the effect
// they show as a target, and the last one registered (and not yet withdrawn) wins. A page-wide
// stack, read by the monitor through `useEffectRegionTarget`.
import { useSyncExternalStore } from 'react';
import type { EffectRegionTarget } from './components/previewOverlayTypes.ts';

export interface RegionTargetStack {
  /** Puts a target on top; answers the function that withdraws it again. */
  register(target: EffectRegionTarget): () => void;
  /** The target on top, or nothing. */
  current(): EffectRegionTarget | undefined;
  subscribe(listener: () => void): () => void;
}

export function createRegionTargetStack(): RegionTargetStack {
  let entries: { readonly token: object; readonly target: EffectRegionTarget }[] = [];
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());
  return {
    register(target) {
      const token = {};
      entries = [...entries, { token, target }];
      changed();
      return () => {
        const before = entries.length;
        entries = entries.filter((entry) => entry.token !== token);
        if (entries.length !== before) changed();
      };
    },
    current: () => entries[entries.length - 1]?.target,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's stack of region targets. */
export const effectRegionTargets = createRegionTargetStack();

/** The region target on top of the stack, following its changes. */
export function useEffectRegionTarget(stack: RegionTargetStack = effectRegionTargets): EffectRegionTarget | undefined {
  return useSyncExternalStore(stack.subscribe, stack.current, stack.current);
}
