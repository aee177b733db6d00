// Entry of the card studio page an outside panel shows. Its crash box is an inline script of the
// page, so it listens before any module runs.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { PremiereStudioPage } from './components/PremiereStudioPage/PremiereStudioPage.tsx';

const container = document.getElementById('text-studio-root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <PremiereStudioPage />
    </StrictMode>,
  );
}
