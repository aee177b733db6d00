// A text file on this computer, read through the media endpoint (the core's inside the desktop shell,
// the local service's outside it; both with their secret).
import { fileUrlForPath } from '../../../../pages/ground/bridge/fileUrlForPath.ts';

export const UNREADABLE_FILE = '讀不到這個檔案。';

export async function readLocalTextFile(path: string, load: (url: string) => Promise<Response> = (url) => fetch(url)): Promise<string> {
  let response: Response;
  try {
    response = await load(fileUrlForPath(path));
  } catch {
    throw new Error(UNREADABLE_FILE);
  }
  if (!response.ok) throw new Error(UNREADABLE_FILE);
  return new TextDecoder('utf-8').decode(await response.arrayBuffer());
}
