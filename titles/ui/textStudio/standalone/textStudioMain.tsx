// Entry of the studio window's page: the crash box first (the first of the page's own modules to run),
// then the colour-panel bridge and the header's window drag, then the standalone studio under its
// error boundary.
import './startCrashBox.ts';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installSystemColorPanelBridge } from '../../../../pages/ground/bridge/systemColorPanelBridge.ts';
import { TextStudio } from '../index.ts';
import { StandaloneTextStudio } from './StandaloneTextStudio.tsx';
import { StudioErrorBoundary } from './StudioErrorBoundary.tsx';
import { installWindowDragRegions } from './windowDrag.ts';

installSystemColorPanelBridge();
installWindowDragRegions();

const showStudioError = (text: string) => window.__textStudioShowError?.(text);

const container = document.getElementById('text-studio-root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <StudioErrorBoundary report={showStudioError}>
        <StandaloneTextStudio Studio={TextStudio} />
      </StudioErrorBoundary>
    </StrictMode>,
  );
}
