// Every command wrapper of the pages, one import for panels.
export * from './projectCommands';
export * from './previewCommands';
export * from './titleCommands';
export * from './cameraCommands';
export * from './updateCommands';
