// Mounts a React tree into a fresh element of the test's DOM (happy-dom), with act() around every
// change so effects have run when a call returns.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Mounted {
  readonly container: HTMLElement;
  rerender(tree: ReactNode): Promise<void>;
  unmount(): Promise<void>;
}

export async function mount(tree: ReactNode): Promise<Mounted> {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root: Root | undefined;
  await act(async () => {
    root = createRoot(container);
    root.render(tree);
  });
  return {
    container,
    rerender: (next) => act(async () => root!.render(next)),
    unmount: async () => {
      await act(async () => root!.unmount());
      container.remove();
    },
  };
}

// Lets pending promise callbacks and effects run.
export function settle(): Promise<void> {
  return act(async () => {
    await Promise.resolve();
  });
}
