<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Status</name>
    <message>
        <source>解析成功，播放中</source>
        <translation>Found, playing</translation>
    </message>
    <message>
        <source>解析失败，请重试！</source>
        <translation>Not found, please try again!</translation>
    </message>
    <message>
        <source>解析完成</source>
        <translation>Addresses found</translation>
    </message>
    <message>
        <source>已存在，跳过</source>
        <translation>Already here, skipped</translation>
    </message>
    <message>
        <source>请求过多，放慢中</source>
        <translation>Too many requests, slowing down</translation>
    </message>
    <message>
        <source>下载失败，请重试！</source>
        <translation>Download failed, please try again!</translation>
    </message>
    <message>
        <source>下载完成</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>排队中</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>下载中%1%</source>
        <translation>Downloading %1%</translation>
    </message>
    <message>
        <source>标称%1，实际%2</source>
        <translation>labelled %1, actually %2</translation>
    </message>
    <message>
        <source>可能由低码率转码</source>
        <translation>maybe transcoded from a lower bitrate</translation>
    </message>
</context>
<context>
    <name>Tunelark</name>
    <message>
        <source>搜索结果</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>右键、菜单键或 Shift+F10 打开当前行的命令菜单</source>
        <translation>Right-click, the Menu key or Shift+F10 opens the current row&apos;s commands</translation>
    </message>
    <message>
        <source>歌曲/MV</source>
        <translation>Song/MV</translation>
    </message>
    <message>
        <source>按回车键搜索，按下方向键进入搜索结果</source>
        <translation>Enter searches, Down moves into the results</translation>
    </message>
    <message>
        <source>搜索类型</source>
        <translation>Search for</translation>
    </message>
    <message>
        <source>音乐或MV</source>
        <translation>Song or MV</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>下载目录</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <source>重设</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>选择下载目录</source>
        <translation>Choose the download folder</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>在文件管理器中打开下载目录</source>
        <translation>Open the download folder in the file manager</translation>
    </message>
    <message>
        <source>歌曲播放器</source>
        <translation>Song player</translation>
    </message>
    <message>
        <source>MV清晰度</source>
        <translation>MV qualities</translation>
    </message>
    <message>
        <source>右键、菜单键或 Shift+F10 打开下载和预览菜单</source>
        <translation>Right-click, the Menu key or Shift+F10 opens the download and preview menu</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Ctrl+Tab 下一页，Ctrl+Shift+Tab 上一页</source>
        <translation>Ctrl+Tab next page, Ctrl+Shift+Tab previous page</translation>
    </message>
    <message>
        <source>MV播放器</source>
        <translation>MV player</translation>
    </message>
    <message>
        <source>全屏播放</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>访问官网</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>感谢支持</source>
        <translation>Thanks for your support</translation>
    </message>
    <message>
        <source>社区主页</source>
        <translation>Community</translation>
    </message>
    <message>
        <source>论坛</source>
        <translation>Forum</translation>
    </message>
    <message>
        <source>意见反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>下载列表</source>
        <translation>Download list</translation>
    </message>
    <message>
        <source>菜单键或 Shift+F10 打开当前下载的命令菜单，Delete 键从列表中移除</source>
        <translation>The Menu key or Shift+F10 opens the current download&apos;s commands, Delete removes it from the list</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>空格键播放或暂停，左右方向键后退或前进</source>
        <translation>Space plays or pauses, Left and Right seek back or forward</translation>
    </message>
    <message>
        <source>下载管理</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>下载列表：</source>
        <translation>Download list: </translation>
    </message>
    <message>
        <source>搜索 · 试听 · 下载</source>
        <translation>Search · Listen · Download</translation>
    </message>
    <message>
        <source>尚未设置服务</source>
        <translation>No services set</translation>
    </message>
    <message>
        <source>尚未设置音乐搜索和MV服务的地址，所以还不能搜索。
请在“设置”中填写服务地址，或者先用“演示模式”（本机自带的演示服务）试一试。</source>
        <translation>The addresses of the music search and MV services are not set yet, so searching is not possible.
Enter them in &quot;Settings&quot;, or first try the &quot;Demonstration&quot; (demonstration services that come with this program).</translation>
    </message>
    <message>
        <source>演示模式</source>
        <translation>Demonstration</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>软件当前未与互联网连接，请查看电脑能否上网，再重新打开软件！</source>
        <translation>The program is not connected to the internet. Please check that this computer can go online, then start the program again!</translation>
    </message>
    <message>
        <source>演示服务无法启动：</source>
        <translation>The demonstration services could not start: </translation>
    </message>
    <message>
        <source> - 演示模式</source>
        <translation> - Demonstration</translation>
    </message>
</context>
<context>
    <name>tunelark::AboutPage</name>
    <message>
        <source>Tunelark 社区</source>
        <translation>Tunelark community</translation>
    </message>
    <message>
        <source>Tunelark 论坛</source>
        <translation>Tunelark forum</translation>
    </message>
    <message>
        <source>意见反馈：告诉我们你想要的新功能</source>
        <translation>Feedback: tell us which features you want</translation>
    </message>
    <message>
        <source>Tunelark 意见反馈</source>
        <translation>Tunelark feedback</translation>
    </message>
</context>
<context>
    <name>tunelark::DownloadCommands</name>
    <message>
        <source>已保存的文件不会删除。</source>
        <translation>The saved file is not deleted.</translation>
    </message>
    <message>
        <source>已下载的部分会删除。</source>
        <translation>The part downloaded so far is deleted.</translation>
    </message>
    <message>
        <source>从列表中移除“%1”？
%2</source>
        <translation>Remove &quot;%1&quot; from the list?
%2</translation>
    </message>
    <message>
        <source>从列表中移除</source>
        <translation>Remove from list</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>tunelark::DownloadListModel</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>文件已不存在</source>
        <translation>File no longer there</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>tunelark::DownloadNotices</name>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>下载完成</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>下载完成 %1 个，失败 %2 个</source>
        <translation>%1 downloaded, %2 failed</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>……共 %1 个</source>
        <translation>… %1 in all</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open folder</translation>
    </message>
</context>
<context>
    <name>tunelark::DownloadsPage</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>从列表中移除</source>
        <translation>Remove from list</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>tunelark::MainPage</name>
    <message>
        <source>歌手</source>
        <translation>Artist</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>解析地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>解析下载地址</source>
        <translation>Video address</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>MV下载</source>
        <translation>MV download</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>下载地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>歌曲/MV</source>
        <translation>Song/MV</translation>
    </message>
    <message>
        <source>音乐</source>
        <translation>Song</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>下载配置</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>重设</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>在线试听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>立即下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>全部下载</source>
        <translation>Download all</translation>
    </message>
    <message>
        <source>MV菜单</source>
        <translation>MV menu</translation>
    </message>
    <message>
        <source>下载MV到本地</source>
        <translation>Download MV</translation>
    </message>
    <message>
        <source>在线预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>复制下载地址</source>
        <translation>Copy address</translation>
    </message>
</context>
<context>
    <name>tunelark::MainWindow</name>
    <message>
        <source>TunelarkV1.0.0 音乐搜索与下载</source>
        <translation>TunelarkV1.0.0 Music search and download</translation>
    </message>
    <message>
        <source>主面板</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>MV在线</source>
        <translation>MV</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>下载管理</source>
        <translation>Downloads</translation>
    </message>
</context>
<context>
    <name>tunelark::MvPage</name>
    <message>
        <source>全屏播放</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>双击播放器可全屏播放</source>
        <translation>Double-click: full screen</translation>
    </message>
    <message>
        <source>按esc键或双击播放器可退出全屏</source>
        <translation>Esc or double-click to leave</translation>
    </message>
    <message>
        <source>访问官网</source>
        <translation>Website</translation>
    </message>
</context>
<context>
    <name>tunelark::SettingsDialog</name>
    <message>
        <source>音乐搜索服务</source>
        <translation>Music search service</translation>
    </message>
    <message>
        <source>MV网站</source>
        <translation>MV site</translation>
    </message>
    <message>
        <source>更新服务器</source>
        <translation>Update server</translation>
    </message>
    <message>
        <source>联网检测页面</source>
        <translation>Connectivity check page</translation>
    </message>
    <message>
        <source>音乐文件夹根目录</source>
        <translation>Root of the music folders</translation>
    </message>
    <message>
        <source>同时下载数</source>
        <translation>Downloads at once</translation>
    </message>
    <message>
        <source>保存时写入歌手和歌名</source>
        <translation>Write artist and title when saving</translation>
    </message>
    <message>
        <source>批量下载的请求间隔（秒）</source>
        <translation>Pause between requests of a batch (seconds)</translation>
    </message>
    <message>
        <source>批量下载后写播放列表</source>
        <translation>Write a playlist after a batch</translation>
    </message>
    <message>
        <source>代理</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>代理服务器</source>
        <translation>Proxy server</translation>
    </message>
    <message>
        <source>代理用户名</source>
        <translation>Proxy user name</translation>
    </message>
    <message>
        <source>代理密码</source>
        <translation>Proxy password</translation>
    </message>
    <message>
        <source>须为 http:// 或 https:// 开头的地址</source>
        <translation>Must be an address starting with http:// or https://</translation>
    </message>
    <message>
        <source>须为能创建的绝对路径（/… 或 ~/…）</source>
        <translation>Must be an absolute path that can be created (/… or ~/…)</translation>
    </message>
    <message>
        <source>须为 1 到 %1 的整数</source>
        <translation>Must be a whole number from 1 to %1</translation>
    </message>
    <message>
        <source>须为 0 到 60 的秒数（如 0.5）</source>
        <translation>Must be seconds from 0 to 60 (such as 0.5)</translation>
    </message>
    <message>
        <source>主机不能为空或含空格，端口须为 1 到 65535</source>
        <translation>The host must not be empty or contain spaces; the port must be 1 to 65535</translation>
    </message>
    <message>
        <source>不能含控制字符</source>
        <translation>Must not contain control characters</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>由环境变量 %1 设定</source>
        <translation>Set by the environment variable %1</translation>
    </message>
    <message>
        <source>不使用代理</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>系统代理（http_proxy 等环境变量）</source>
        <translation>System proxy (http_proxy and other environment variables)</translation>
    </message>
    <message>
        <source>手动设置</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>代理协议</source>
        <translation>Proxy protocol</translation>
    </message>
    <message>
        <source>代理主机</source>
        <translation>Proxy host</translation>
    </message>
    <message>
        <source>代理端口</source>
        <translation>Proxy port</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>手动代理须填写主机和端口</source>
        <translation>A manual proxy needs a host and a port</translation>
    </message>
</context>
<context>
    <name>tunelark::UpdateFlow</name>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>服务器连接失败，请检查电脑是否设置ip代理或翻墙等相关操作，如果开启请关闭后重试，如若网络正常请重启路由器或断开网络重新连接后 尝试！</source>
        <translation>Could not connect to the server. Please check whether this computer uses an IP proxy or a tunnel; if so, turn it off and try again. If the network is fine, restart the router or reconnect, then try again!</translation>
    </message>
    <message>
        <source>更新提示</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>检测到新版本，请点击确定下载最新版本！</source>
        <translation>A new version is available. Please click OK to download it!</translation>
    </message>
</context>
<context>
    <name>tunelark::WindowCommands</name>
    <message>
        <source>下载目录</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <source>感谢支持</source>
        <translation>Thanks for your support</translation>
    </message>
    <message>
        <source>如果觉得软件好用，麻烦帮我分享给好友吧，Tunelark（包括付费音乐）免费下载吆！</source>
        <translation>If you like this program, please share it with your friends: Tunelark downloads for free (paid music too)!</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请先设置下载目录！</source>
        <translation>Please set the download folder first!</translation>
    </message>
</context>
</TS>
