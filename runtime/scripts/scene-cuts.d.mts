// Types of the scene cuts module, for the tests.
export const SCENE_THRESHOLD: number;
export const LONGEST_SCENE_RANGE_SECONDS: number;
export function parseSceneCutLog(log: string): number[];
export interface SceneCutEndpoint {
  readonly method: string;
  readonly path: string;
  handle(request: { readonly url: URL }): Promise<{ cuts: number[] }>;
}
export function sceneCutEndpoints(options: { HttpError: new (status: number, message: string) => Error; tools?: { ffmpeg: string } }): SceneCutEndpoint[];
