// The mounted export panel's operations, reachable from the action registry: the panel registers
// them while it is shown, and the export actions (its own buttons, the palette, the Agent bus) run
// them. With no panel mounted the actions are disabled.

export interface ExportPanelOperations {
  canStart(): boolean;
  start(): void;
  cancel(jobId: string): void;
  retry(jobId: string): void;
  chooseDirectory(): void;
  resetDirectory(): void;
  reveal(path: string): void;
  canExportFrame(): boolean;
  exportFrame(): void;
}

let current: ExportPanelOperations | undefined;

/** Makes `operations` the ones the actions run; answers the function that withdraws them again. */
export function provideExportOperations(operations: ExportPanelOperations): () => void {
  current = operations;
  return () => {
    if (current === operations) current = undefined;
  };
}

export function exportOperations(): ExportPanelOperations | undefined {
  return current;
}
