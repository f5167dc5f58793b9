select tabprodutos.CODPRODUTO,tabprodutos.NOMEPRODUTO,
sum(tabvendasdetalhe.QUANTIDADE) as QTDE,
sum(tabvendasdetalhe.SUBTOTAL) as PARCIAL,
(select sum(tabvendasdetalhe.QUANTIDADE) from tabvendas, tabprodutos, tabclientes
 inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO
 and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp 
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1) as QTDETOTAL,
(select sum(tabvendasdetalhe.SUBTOTAL) from tabvendas, tabprodutos, tabclientes
 inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO
 and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1) as TOTAL,
round(((sum(tabvendasdetalhe.SUBTOTAL) / ( (select sum(tabvendasdetalhe.SUBTOTAL) from tabvendas, tabprodutos, tabclientes
 inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA
 and tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp 
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1))) * 100),4) as PORCENTAGEM
from tabvendas, tabprodutos, tabclientes inner join tabvendasdetalhe where tabvendasdetalhe.NUMVENDA = tabvendas.NUMVENDA and 
 tabvendasdetalhe.CODPRODUTO = tabprodutos.CODPRODUTO and tabclientes.CODCLI = tabvendas.CODCLIENTE and tabvendas.DATAVENDA = :vp 
 and ((tabvendas.VENDATIPO = 0)or(tabvendas.VENDATIPO = 10)or(tabvendas.VENDATIPO = 9)) and tabvendas.SITUACAO_AGRUPAMENTO <> 1
group by tabprodutos.CODPRODUTO
order by PARCIAL desc