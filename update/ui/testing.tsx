// Draws a Help feature under an action dispatcher of the Help menu's actions, as the editor root does,
// so tests run the menu items as the editor runs them.
import type { ReactNode } from 'react';
import { ActionDispatcherProvider, createActionDispatcher, createActionRegistry } from '../../editing/ui/actions/index.ts';
import { helpActions } from './helpActions.ts';

export const helpDispatcher = createActionDispatcher(createActionRegistry(helpActions), () => ({}));

export function withHelpActions(element: ReactNode): ReactNode {
  return <ActionDispatcherProvider dispatcher={helpDispatcher}>{element}</ActionDispatcherProvider>;
}
