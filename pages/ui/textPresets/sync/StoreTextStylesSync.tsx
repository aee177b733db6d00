// The editor's one text-style sync, over the page's document store: it draws nothing, and only it
// draws again when the document changes.
import type { DocumentStore } from '../../../../project/ui/state/documentStore.ts';
import { useStoreSelector } from '../../../../project/ui/state/useDocument.ts';
import { useMyTextStylesSync } from './useMyTextStylesSync.ts';

export function StoreTextStylesSync({ store, enabled }: { readonly store: DocumentStore; readonly enabled: boolean }) {
  const project = useStoreSelector(store, (state) => state.document);
  useMyTextStylesSync(project, (update) => store.dispatch({ type: 'edit', update }), { enabled });
  return null;
}
