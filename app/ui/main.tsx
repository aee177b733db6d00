import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// Boots the editor page. The root page grows its panels as the subsystems land.
function EditorRoot() {
  return (
    <main className="korvel-editor" data-testid="editor-root">
      <h1>柯維迅裁</h1>
    </main>
  );
}

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <EditorRoot />
    </StrictMode>,
  );
}
