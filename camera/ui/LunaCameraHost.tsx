// Hosts the Luna import panel in the editor: the media bin's "Luna 相機" button opens it through the
// action registry, and the files it imports go through the project's own media import.
import { useState } from 'react';
import { useOfferedUiServices, useOptionalActionDispatcher } from '../../editing/ui/actions/dispatcher.tsx';
import { useDocument } from '../../project/ui/state/useDocument.ts';
import { LunaImportPanel } from './components/LunaImportPanel/LunaImportPanel.tsx';

export function LunaCameraHost() {
  const [open, setOpen] = useState(false);
  const dispatcher = useOptionalActionDispatcher();
  const root = useDocument((state) => state.document.projectRootPath);
  const projectRootPath = typeof root === 'string' && root.trim() ? root : null;
  useOfferedUiServices({ openLunaCameraPanel: () => setOpen(true) });
  return (
    <LunaImportPanel
      open={open}
      projectRootPath={projectRootPath}
      onClose={() => setOpen(false)}
      onImportDownloadedPaths={async (paths) => {
        const importPaths = dispatcher?.context().project?.importMediaPaths;
        if (!importPaths) throw '目前沒有開啟的專案可以加入素材。';
        await importPaths(paths);
      }}
    />
  );
}
