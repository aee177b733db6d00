import { memo, type ReactNode } from 'react';
import type { PanelId } from './panels';

// A panel's content as the root gives it. It renders again only when the root gives new content, not
// when the workspace around it redraws (a step of a drag, a tab strip changing).
export const PanelContent = memo(function PanelContent(props: { id: PanelId; renderPanel: (id: PanelId) => ReactNode }) {
  return <>{props.renderPanel(props.id)}</>;
});
